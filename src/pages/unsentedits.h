#pragma once
// The user's edits that the controller has not taken, carried over a new read of the same
// controller (after a failed write, or the box lost and found again). They are kept as the
// image bytes in which the pages differ from the controller's own values, so that a new read
// changes what the user did not touch and keeps what the user did.
#include "pages/pagecodec.h"

#include <QList>
#include <cstdint>
#include <utility>

class UnsentEdits
{
public:
    UnsentEdits() = default;
    // The edits of `shown` (the values on the pages) against `held`, the image the controller
    // holds: the bytes `shown` writes differently from the values filled from `held`.
    // `language` is a TUiLanguage value.
    static UnsentEdits Of(ImageView held, const PageImageFormat &format, const VERSION &model,
                          const PageValues &shown, int language);

    bool isEmpty() const { return m_bytes.isEmpty(); }
    // Puts the edited bytes into `image`.
    void applyTo(ImageSpan image) const;

private:
    QList<std::pair<int, uint8_t>> m_bytes; // offset, value
};
