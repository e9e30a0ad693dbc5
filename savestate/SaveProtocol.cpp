#include "savestate/SaveProtocol.h"

namespace savestate {

std::string_view SaveWayName(SaveWay way) {
  switch (way) {
    case SaveWay::InPlace: return "in place";
    case SaveWay::Replaced: return "replaced";
    case SaveWay::Overwritten: return "overwritten";
  }
  return {};
}

}  // namespace savestate
