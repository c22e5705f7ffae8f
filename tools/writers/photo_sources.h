#pragma once
// Photographs for the tests, benchmarks and model-building tools: a picture
// as OpenCV decodes it turned into the engine's colour image, and the eye
// centres of a 68-point annotation (.pts file).

#include <string>

#include <opencv2/core.hpp>

#include "image/RK_Image.h"

// The engine's colour image of an 8-bit blue-green-red picture (top row
// first): bottom row first, channels blue, green, red, opacity 255.
RK_Image rk_engine_image(const cv::Mat& bgr);

// The subject's right and left eye centres (the mean of points 36-41 and of
// points 42-47) of a 68-point annotation, in pixels from the top-left; false
// when the file does not hold 68 points.
bool rk_read_pts_eyes(const std::string& path, cv::Point2f& right, cv::Point2f& left);
