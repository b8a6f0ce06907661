#pragma once
// Reads a fuzzer's input piece by piece; past its end every read gives zeros.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Up to `n` bytes.
    QByteArray bytes(size_t n)
    {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return out;
    }
    QByteArray rest() { return bytes(m_size); }
    // A text of at most `max` bytes, its length given by the input.
    QString text(size_t max) { return QString::fromUtf8(bytes(std::min<size_t>(byte(), max))); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};
