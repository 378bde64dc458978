/*
 * Derives the mark value of a photo and writes or tests its bit pattern in the DC coefficients.
 * PhotoMarkKey mixes the system value with camera and time, and an active CPhotoMark advances its
 * generator once per block in Embed and Check alike. Both sides must therefore start from the same
 * value and visit the blocks in the same order.
 */
#include "client/media/PhotoMark.h"

#include <charconv>
#include <string>

DWORD PhotoMarkValueFromSetting(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  DWORD value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return kDefaultPhotoMarkValue;
  return value;
}

namespace {

// A 32-bit finaliser with good avalanche (each input bit flips about half of
// the output bits), so neighbouring keys and blocks give unrelated bits.
DWORD Mix(DWORD z) {
  z ^= z >> 16;
  z *= 0x7FEB352Du;
  z ^= z >> 15;
  z *= 0x846CA68Bu;
  z ^= z >> 16;
  return z;
}

}  // namespace

DWORD PhotoMarkKey(DWORD markValue, int camera, const FILETIME& time) {
  if (markValue == 0) return 0;
  DWORD key = Mix(markValue ^ 0x243F6A88u);
  key = Mix(key ^ static_cast<DWORD>(camera));
  key = Mix(key ^ time.dwLowDateTime);
  key = Mix(key ^ time.dwHighDateTime);
  // A mixed result of 0 would switch the mark off, so the non-zero input stands in for it.
  return key ? key : markValue;
}

void CPhotoMark::Reset(DWORD markValue) {
  m_value = markValue;
  m_state = Mix(markValue);
}

bool CPhotoMark::NextBit() {
  m_state += 0x9E3779B9u;
  return (Mix(m_state) >> 7) & 1;
}

void CPhotoMark::Embed(short coef[64], float unroundedDc) {
  if (!Active()) return;
  const bool bit = NextBit();
  if (((coef[0] & 1) != 0) == bit) return;
  // Steps toward the unrounded value: 12.4 rounded to 12 becomes 13, and 11.7 rounded to 12
  // becomes 11.
  coef[0] = static_cast<short>(unroundedDc > coef[0] ? coef[0] + 1 : coef[0] - 1);
}

bool CPhotoMark::Check(const short coef[64]) {
  if (!Active()) return true;
  return ((coef[0] & 1) != 0) == NextBit();
}
