#pragma once
// Draws a picture's results (head box, eyes, annotations) onto a copy of it.

#include <opencv2/core.hpp>
#include <string>

#include "tools/osprel/report.h"

// Writes the drawing to `out_path`; false when the file cannot be written.
bool draw_results(const cv::Mat& picture, const PictureResult& r, const std::string& out_path);
