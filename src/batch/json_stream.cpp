#include "batch/json_stream.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace rs::batch {

namespace {

constexpr size_t kPieceBytes = 1 << 15;

}  // namespace

void JsonStream::put(std::string_view s) {
  buffer_.append(s);
  if (buffer_.size() >= kPieceBytes) flush();
}

void JsonStream::flush() {
  if (buffer_.empty()) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void JsonStream::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!written_.empty()) {
    if (written_.back()) buffer_ += ',';
    written_.back() = true;
  }
}

JsonStream& JsonStream::beginObject() {
  beforeValue();
  buffer_ += '{';
  written_.push_back(false);
  return *this;
}

JsonStream& JsonStream::endObject() {
  written_.pop_back();
  put("}");
  return *this;
}

JsonStream& JsonStream::beginArray() {
  beforeValue();
  buffer_ += '[';
  written_.push_back(false);
  return *this;
}

JsonStream& JsonStream::endArray() {
  written_.pop_back();
  put("]");
  return *this;
}

JsonStream& JsonStream::key(std::string_view name) {
  beforeValue();
  buffer_ += '"';
  buffer_.append(name);
  buffer_ += "\":";
  afterKey_ = true;
  return *this;
}

JsonStream& JsonStream::null() {
  beforeValue();
  put("null");
  return *this;
}

JsonStream& JsonStream::integer(long long v) {
  beforeValue();
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  put(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
  return *this;
}

JsonStream& JsonStream::real(double v) {
  beforeValue();
  if (!std::isfinite(v)) {
    put("null");
    return *this;
  }
  // The digits and the form of nlohmann::json's own output of a double.
  char buf[64];
  const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
  put(std::string_view(buf, static_cast<size_t>(end - buf)));
  return *this;
}

JsonStream& JsonStream::single(Ext v) {
  const auto f = static_cast<float>(v);
  if (!std::isfinite(f)) return real(static_cast<double>(f));
  // The cells of a slope repeat a few coefficients, and most sums of a run are 0: the last few singles
  // written are kept with their text.
  for (const RecentSingle& r : recent_) {
    if (r.length > 0 && std::memcmp(&r.value, &f, sizeof f) == 0) {
      beforeValue();
      put(std::string_view(r.text, r.length));
      return *this;
    }
  }
  char buf[32];
  const auto printed = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f), std::chars_format::general, 9);
  double nine = 0;
  std::from_chars(buf, printed.ptr, nine);
  RecentSingle& slot = recent_[nextRecent_];
  nextRecent_ = (nextRecent_ + 1) % recent_.size();
  slot.value = f;
  const char* end = nlohmann::detail::to_chars(slot.text, slot.text + sizeof slot.text, nine);
  slot.length = static_cast<size_t>(end - slot.text);
  beforeValue();
  put(std::string_view(slot.text, slot.length));
  return *this;
}

JsonStream& JsonStream::whole(Ext v) {
  if (!std::isfinite(v)) return null();
  if (std::fabs(v) < 0x1p63L) return integer(static_cast<long long>(v));
  beforeValue();
  put(wholeDecimal(v));
  return *this;
}

JsonStream& JsonStream::text(std::string_view utf8) {
  beforeValue();
  put(nlohmann::ordered_json(std::string(utf8)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  return *this;
}

JsonStream& JsonStream::raw(std::string_view json) {
  beforeValue();
  put(json);
  return *this;
}

std::string wholeDecimal(Ext v) {
  const bool negative = std::signbit(v);
  Ext a = std::floor(std::fabs(v));
  // a = mantissa × 2^shift, the mantissa a whole number of at most 64 bits.
  int exponent = 0;
  const Ext fraction = std::frexp(a, &exponent);  // a = fraction × 2^exponent, fraction in [0.5, 1)
  const int bits = exponent < 64 ? exponent : 64;
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, bits));
  int shift = exponent - bits;
  // The number in base 10^9, least significant limb first.
  constexpr uint32_t kBase = 1000000000;
  std::vector<uint32_t> limbs{static_cast<uint32_t>(mantissa % kBase), static_cast<uint32_t>(mantissa / kBase % kBase),
                              static_cast<uint32_t>(mantissa / kBase / kBase)};
  while (shift > 0) {
    const int step = shift < 30 ? shift : 30;
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      const uint64_t x = (static_cast<uint64_t>(limb) << step) + carry;
      limb = static_cast<uint32_t>(x % kBase);
      carry = x / kBase;
    }
    while (carry > 0) {
      limbs.push_back(static_cast<uint32_t>(carry % kBase));
      carry /= kBase;
    }
    shift -= step;
  }
  while (limbs.size() > 1 && limbs.back() == 0) limbs.pop_back();
  std::string out = negative && a != 0 ? "-" : "";
  out += std::to_string(limbs.back());
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    out.append(9 - part.size(), '0').append(part);
  }
  return out;
}

}  // namespace rs::batch
