#pragma once
// The (camera, view) pair that a cell of a screen division shows, and the
// numbering it lives in: camera = connection x 32 + camera index within the
// connection (64 connections, 2048 cameras); every camera can stand in up to
// five cells at once, each cell with a view of its own (0..4).

struct CameraView {
    int camera = 0;
    int view = 0;
    friend bool operator==(const CameraView&, const CameraView&) = default;
};

// A cell that shows no camera.
inline constexpr CameraView kEmptyCell{-1, 0};

inline constexpr int kMaxCells = 64;
inline constexpr int kCamerasPerConnection = 32;
inline constexpr int kConnectionCount = 64;
inline constexpr int kCameraCount = kConnectionCount * kCamerasPerConnection;
inline constexpr int kViewCount = 5;

inline constexpr bool IsValidCameraView(int camera, int view)
{
    return camera >= 0 && camera < kCameraCount && view >= 0 && view < kViewCount;
}
