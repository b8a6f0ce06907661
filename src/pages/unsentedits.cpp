/*
 * Records the bytes where the values on the pages differ from the controller's image, and later
 * judges a new read against that image. Of encodes two sets of values over copies of the held
 * image: the shown values, and values freshly decoded from the held image. It keeps the bytes of
 * the block window where the two encodings differ, together with a copy of the held image. against
 * and applyTo then work only from those two.
 */
#include "pages/unsentedits.h"

#include "pages/linkrules.h"

#include <algorithm>

#include <vector>

UnsentEdits UnsentEdits::Of(ImageView held, const PageImageFormat &format, const VERSION &model,
                            const PageValues &shown, int language)
{
    // Both sides go through the same codec, so bytes it writes back differently from how it
    // read them (a trimmed name, a value outside its list) count as no edit.
    PageValues own = InitialPageValues(model, language);
    ImageToValues(held, format, model, own);
    // The link rules run over the decoded values before they are encoded, just as the shown values
    // would reach the codec.
    LinkRuleRunner(model, own).applyAll();

    std::vector<uint8_t> asHeld(held.begin(), held.end());
    std::vector<uint8_t> asShown(held.begin(), held.end());
    ValuesToImage(ImageSpan(asHeld.data(), kImageSize), format, model, own);
    ValuesToImage(ImageSpan(asShown.data(), kImageSize), format, model, shown);

    UnsentEdits edits;
    edits.m_held.assign(held.begin(), held.end());
    // Both ends are clamped into the image. A window that runs past kImageSize stops there, and a
    // negative start becomes 0.
    const int start = std::clamp(format.layout.blockStart, 0, kImageSize);
    const int end = std::clamp(format.layout.blockStart + format.layout.blockLength, start, kImageSize);
    for (int i = start; i < end; ++i)
        if (asShown[size_t(i)] != asHeld[size_t(i)])
            edits.m_bytes.append({i, asShown[size_t(i)]});
    return edits;
}

UnsentEdits::Found UnsentEdits::against(ImageView read) const
{
    if (read.size() != m_held.size())
        return Found::OtherSettings;
    std::vector<uint8_t> expected = m_held;
    bool allWritten = true;
    for (const auto &[offset, value] : m_bytes) {
        const uint8_t now = read[size_t(offset)];
        // An edited byte may hold its old value or its new one, so a partly finished write still
        // counts as this controller. Any third value means other settings.
        if (now != value && now != m_held[size_t(offset)])
            return Found::OtherSettings;
        allWritten = allWritten && now == value;
        expected[size_t(offset)] = now;
    }
    // Every byte outside the edits must equal the held image exactly.
    if (!std::equal(expected.begin(), expected.end(), read.begin()))
        return Found::OtherSettings;
    return allWritten ? Found::Written : Found::NotWritten;
}

void UnsentEdits::applyTo(ImageSpan image) const
{
    for (const auto &[offset, value] : m_bytes)
        image[size_t(offset)] = value;
}
