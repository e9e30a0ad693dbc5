/*
 * Turns a RAM place found in an inner layer into one for the outer bytes. A plain offset is
 * shifted or kept as it is. Decoded data instead carries an encoder, chained so that a save
 * re-encodes from the innermost layer outwards.
 */
#include "savestate/formats/Layers.h"

#include <memory>
#include <utility>

namespace savestate {

RamPlace InPart(std::size_t at, std::size_t size, RamPlace inPart, Rebuild rebuild) {
  // A plain part only shifts the offset: RAM at 100 in a part stored from 16 lies at 116.
  if (!inPart.decoded) return {at + inPart.offset, std::nullopt, {}};
  return {inPart.offset, std::move(inPart.decoded),
          [encode = std::move(inPart.encode), rebuild = std::move(rebuild), at, size](
              ByteSpan given, ByteSpan decoded) { return rebuild(given, encode(given.subspan(at, size), decoded)); }};
}

RamPlace InDecoded(Bytes decoded, RamPlace inDecoded, Encoder encode) {
  if (!inDecoded.decoded) return {inDecoded.offset, std::move(decoded), std::move(encode)};
  // The inner layer was given these decoded bytes; they are kept as they were for its encode.
  return {inDecoded.offset, std::move(inDecoded.decoded),
          [inner = std::move(inDecoded.encode), encode = std::move(encode),
           innerGiven = std::make_shared<const Bytes>(std::move(decoded))](ByteSpan given, ByteSpan data) {
            // The inner encode works on the decoded bytes as they were read, and the outer encode
            // then wraps its result.
            return encode(given, inner(*innerGiven, data));
          }};
}

}  // namespace savestate
