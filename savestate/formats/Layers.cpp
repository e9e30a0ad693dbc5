#include "savestate/formats/Layers.h"

#include <utility>

namespace savestate {

RamPlace InPart(std::size_t at, RamPlace inPart, Rebuild rebuild) {
  if (!inPart.decoded) return {at + inPart.offset, std::nullopt, {}};
  return {inPart.offset, std::move(inPart.decoded),
          [encode = std::move(inPart.encode), rebuild = std::move(rebuild)](ByteSpan decoded) {
            return rebuild(encode(decoded));
          }};
}

RamPlace InDecoded(Bytes decoded, RamPlace inDecoded, Encoder encode) {
  if (!inDecoded.decoded) return {inDecoded.offset, std::move(decoded), std::move(encode)};
  return {
      inDecoded.offset, std::move(inDecoded.decoded),
      [inner = std::move(inDecoded.encode), encode = std::move(encode)](ByteSpan data) { return encode(inner(data)); }};
}

}  // namespace savestate
