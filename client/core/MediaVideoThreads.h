#pragma once
// The core's video threads made from the video path's CVideoThread: each
// owns a bounded frame queue (its size from "network_video_queue_size") and
// decodes the frames of the cameras bound to it into their picture buffers.
//
// Called on the GUI thread by the start-up, before the tree's Init.

// Makes CreateVideoThread hand out video threads of the video path.
void InstallMediaVideoThreads();
