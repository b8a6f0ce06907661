#pragma once
// The user's edits that the controller has not taken, kept over the read that follows (after a
// failed write, a link that faltered, a box plugged in again). They are kept as the bytes of
// the write window in which the pages differ from the controller's own values, with the image
// they were made against, so that the new read can tell whether the controller is still the
// one read before.
#include "pages/pagecodec.h"

#include <QList>
#include <cstdint>
#include <utility>
#include <vector>

class UnsentEdits
{
public:
    UnsentEdits() = default;
    // The edits of `shown` (the values on the pages) against `held`, the image the controller
    // holds: the bytes of the write window (what Apply sends) that `shown` writes differently
    // from the values filled from `held`.
    // `language` is a TUiLanguage value.
    static UnsentEdits Of(ImageView held, const PageImageFormat &format, const VERSION &model,
                          const PageValues &shown, int language);

    bool isEmpty() const { return m_bytes.isEmpty(); }
    // What a new read of the controller found.
    enum class Found {
        Written,      // the image they were made against, with every edit in it
        NotWritten,   // that image, each edited byte as it was or as edited (partly written)
        OtherSettings // anything else: the controller changed, or it is another one
    };
    Found against(ImageView read) const;
    // Puts the edited bytes into `image`.
    void applyTo(ImageSpan image) const;

private:
    QList<std::pair<int, uint8_t>> m_bytes; // offset, value
    std::vector<uint8_t> m_held;
};
