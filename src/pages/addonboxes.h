#pragma once
// The add-on telemetry of an identification in the model's four display boxes. The add-on
// block holds four decimal fields (bytes 1-3, 4-6, 7-9 and 10-15, each ending at its first
// zero byte): two temperatures in degrees Celsius, a voltage in tenths and a time in seconds.
#include "link/deviceidentity.h"
#include "pages/pagevalues.h"

#include <optional>

constexpr int kAddonBoxes = 4;

// Field `box` (0-3) of the block, or nothing when it is no number.
std::optional<int> AddonField(const DeviceBlock &block, int box);

// What add-on box `box` shows for `value`, with the units of its parameter.
QString AddonBoxText(int box, int value, const ITEM &item);

// The boxes of a model that asks for them ("addon" 1: parameters max to max+3 of the display
// kind), from `block`, or 0 in each without one (demonstration pages). A field that is no
// number ends the fill: its box and the later ones keep their text.
void FillAddonBoxes(const VERSION &model, const DeviceBlock *block, PageValues &values);
