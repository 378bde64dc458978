#pragma once
// The photo mark: a keyed bit pattern in the quantised DCT coefficients of a
// JPEG photo that shows the file was written by this system and not changed
// since. For every block, in scan order, a bit drawn from a generator seeded
// with the mark value sets the parity of the block's quantised DC value. The
// encoder moves a DC value that has the wrong parity by one step toward its
// unrounded value (at most one quantisation step of brightness in one
// block); the checker tests every block. A file written with another mark
// value, or re-encoded after a change, fails on about half of its blocks.
//
// Mark value 0 means no mark. Photos use a mark value derived from the
// system's photo mark value (a setting) together with the photo's camera and
// time, so a marked file cannot be passed off as another photo.

#include "platform/base/Time.h"
#include "platform/base/Types.h"

#include <string_view>

// The system's photo mark value, used when the setting is absent.
inline constexpr DWORD kDefaultPhotoMarkValue = 0x5A3C96E1u;
// Where the setting lives: section "ZEMC" of zure.ini.
inline constexpr const char* kPhotoMarkSettingKey = "photo_mark_value";

// Reads the setting's text (decimal, or hexadecimal with 0x); an absent,
// empty or unreadable text gives the default value.
DWORD PhotoMarkValueFromSetting(std::string_view text);

// The mark value of one photo: never 0 when markValue is not 0.
DWORD PhotoMarkKey(DWORD markValue, int camera, const FILETIME& time);

class CPhotoMark {
 public:
  explicit CPhotoMark(DWORD markValue = 0) { Reset(markValue); }
  void Reset(DWORD markValue);
  bool Active() const { return m_value != 0; }

  // Embeds the next block's bit; unroundedDc is the DC value before rounding.
  void Embed(short coef[64], float unroundedDc);
  // Tests the next block's bit.
  bool Check(const short coef[64]);

 private:
  bool NextBit();

  DWORD m_value = 0;
  DWORD m_state = 0;  // running generator state, advanced once per block
};
