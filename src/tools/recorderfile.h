#pragma once
// The data-recorder file: one ini section "setup" with the row count, three values per
// record ("rpm" + n, "voltage" + n, "current" + n) and the nine statistics texts.
// Numbers are written with "." and read with either "." or ",".
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

class IniFile;

struct RecorderFileRow {
    int32_t rpm = 0;
    double voltage = 0;
    double current = 0;
};

struct RecorderTable {
    QList<RecorderFileRow> rows; // records 1..n; the file's "count" is n + 1
    // Statistics texts in file form: RPM, voltage, current rows of average, maximum, minimum.
    std::array<QString, 9> stats;
};

// A file's "count" beyond this many records is cut to it: far more than one read of the
// recorder (32768 bytes of 12-byte records) can bring.
constexpr int kRecorderMaxRecords = 10000;

// The statistics keys in file order: "rpmavg", "rpmmax", ... "currentmin".
const std::array<const char *, 9> &RecorderStatsKeys();

// Reads section "setup"; a missing section gives no rows and empty statistics.
RecorderTable ReadRecorderFile(const IniFile &ini);
// Writes every key of `table` into section "setup", leaving other keys and sections as they
// are; the section moves to the end of the file and loses its comment lines.
void WriteRecorderFile(IniFile &ini, const RecorderTable &table);

// A number as written in the file: "." as separator, two decimals.
QString RecorderNumberText(double value);
// Reads a number written with either separator; 0 when the text is no finite number.
double RecorderNumber(const QString &text);
