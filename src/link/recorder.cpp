/*
 * Decodes recorder records from raw bytes and folds each batch into running statistics.
 * ApplyRecorderBatch decodes first, rebuilds sums from the stored averages, widens the minimum and
 * maximum with each record, and then divides by the new row count.
 */
#include "link/recorder.h"

#include <cstring>

namespace
{
uint32_t bigEndian32(const uint8_t *p)
{
    // The bytes 00 00 01 2C give 300.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
float bigEndianFloat(const uint8_t *p)
{
    const uint32_t bits = bigEndian32(p);
    float f;
    // memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
} // namespace

QList<TRecorderRecord> DecodeRecorderRecords(const uint8_t *data, int size)
{
    QList<TRecorderRecord> records;
    // A 30-byte buffer yields two records; its last 6 bytes are ignored.
    for (int o = 0; o + 12 <= size; o += 12)
        records.append(
            {int32_t(bigEndian32(data + o)), bigEndianFloat(data + o + 4), bigEndianFloat(data + o + 8)});
    return records;
}

QList<TRecorderRecord> ApplyRecorderBatch(const uint8_t *data, int size, int rowsBefore, RecorderStats &s)
{
    const QList<TRecorderRecord> records = DecodeRecorderRecords(data, size);
    // Averages back to sums over the rows already filled.
    int64_t rpmSum = int64_t(s.rpmAvg) * rowsBefore;
    double voltageSum = double(s.voltageAvg) * rowsBefore;
    double currentSum = double(s.currentAvg) * rowsBefore;
    // The first record of a table starts maximum and minimum, so a start value never shows
    // as a measurement.
    if (rowsBefore <= 0 && !records.isEmpty()) {
        const TRecorderRecord &f = records.first();
        s.rpmMax = s.rpmMin = f.rpm;
        s.voltageMax = s.voltageMin = f.voltage;
        s.currentMax = s.currentMin = f.current;
    }
    for (const TRecorderRecord &r : records) {
        if (r.rpm > s.rpmMax)
            s.rpmMax = r.rpm;
        if (r.rpm < s.rpmMin)
            s.rpmMin = r.rpm;
        if (r.voltage > s.voltageMax)
            s.voltageMax = r.voltage;
        if (r.voltage < s.voltageMin)
            s.voltageMin = r.voltage;
        if (r.current > s.currentMax)
            s.currentMax = r.current;
        if (r.current < s.currentMin)
            s.currentMin = r.current;
        rpmSum += r.rpm;
        voltageSum += double(r.voltage);
        currentSum += double(r.current);
    }
    const int rows = rowsBefore + int(records.size());
    if (rows > 0) {
        // Because the stored average is truncated, the next rebuild starts from it. Rows of 1001
        // and 1002 average to 1001, and the rebuilt sum is 2002.
        s.rpmAvg = int32_t(rpmSum / rows); // truncated toward zero
        s.voltageAvg = float(voltageSum / rows);
        s.currentAvg = float(currentSum / rows);
    } else {
        s = RecorderStats{0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    return records;
}
