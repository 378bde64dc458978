#pragma once
// Camera numbers outside the tree: connection slot x 32 + camera, 0..2047.
// A number read from settings or a message is brought into that range before
// it names a camera, at both ends.

#include "client/display/CameraView.h"

#include <algorithm>

// kCamerasPerConnection and kConnectionCount come with the cells' numbering.
inline constexpr int kConnectionSlots = kConnectionCount;
inline constexpr int kMaxCameraNumber = kConnectionSlots * kCamerasPerConnection - 1; // 2047

constexpr int ClampCameraNumber(int number) { return std::clamp(number, 0, kMaxCameraNumber); }
constexpr bool IsCameraNumber(int number) { return number >= 0 && number <= kMaxCameraNumber; }
constexpr int MakeCameraNumber(int connection, int camera) { return connection * kCamerasPerConnection + camera; }
constexpr int ConnectionOfCamera(int number) { return number / kCamerasPerConnection; }
constexpr int CameraInConnection(int number) { return number % kCamerasPerConnection; }

static_assert(ClampCameraNumber(5000) == 2047);
static_assert(ClampCameraNumber(-1) == 0);
static_assert(!IsCameraNumber(-1) && !IsCameraNumber(2048) && IsCameraNumber(2047));
static_assert(ConnectionOfCamera(MakeCameraNumber(63, 31)) == 63 && CameraInConnection(MakeCameraNumber(63, 31)) == 31);
