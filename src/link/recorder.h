#pragma once
// Data-recorder records (command 14): 12 bytes each, big-endian: RPM (signed 32-bit),
// voltage and current (IEEE single). A batch updates running statistics whose averages are
// kept between batches (the RPM average truncated to a whole number).
#include <QList>
#include <cstdint>

struct TRecorderRecord {
    int32_t rpm = 0;
    float voltage = 0;
    float current = 0;
};

// The whole records of `size` bytes; a trailing partial record is left out.
QList<TRecorderRecord> DecodeRecorderRecords(const uint8_t *data, int size);

struct RecorderStats {
    int32_t rpmAvg = 0, rpmMax = 0, rpmMin = 200000;
    float voltageAvg = 0, voltageMax = 0, voltageMin = 30.0f;
    float currentAvg = 0, currentMax = 0, currentMin = 100.0f;
};

// Adds a batch to statistics that already cover `rowsBefore` records; returns the records.
// Maximum and minimum start from the first record; with no record at all every field is 0.
QList<TRecorderRecord> ApplyRecorderBatch(const uint8_t *data, int size, int rowsBefore,
                                          RecorderStats &stats);
