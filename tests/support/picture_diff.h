// How far two pictures of the same moment are apart, for checking a faster way of drawing against the
// plain one: "the same to the eye" means a mean difference of at most half a level per channel and
// no more than one pixel in a thousand off by more than 4 levels in any channel.
#pragma once

#include <vector>

struct PictureDifference {
    double meanLevels;  // mean absolute difference per colour channel, in levels of 255
    double over4Share;  // share of pixels with a colour channel more than 4 levels off
    double over16Share; // share of pixels with a colour channel more than 16 levels off
};

// Pictures of bytesPerPixel 3 (RGB) or 4 (RGBA, alpha ignored) bytes a pixel and the same size.
PictureDifference ComparePictures(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                                  int bytesPerPixel);
