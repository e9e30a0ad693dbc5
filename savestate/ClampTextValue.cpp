/*
 * Forces a text box's number into 0..max by rewriting its text: above max becomes max, below zero
 * becomes "0".
 */
#include "savestate/Process.h"
#include "savestate/TextValue.h"

namespace Process {

void ClampTextValue(savestate::TextAccessor& box, std::int32_t max) {
  if (savestate::ReadNumber(box.Text()) > max) box.SetText(std::to_string(max));
  if (savestate::ReadNumber(box.Text()) < 0) box.SetText("0");
}

}  // namespace Process
