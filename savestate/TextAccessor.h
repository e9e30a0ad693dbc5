#pragma once
// Read and set the text of one field, whatever holds it.

#include <string>

namespace savestate {

class TextAccessor {
public:
  virtual ~TextAccessor() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

}  // namespace savestate
