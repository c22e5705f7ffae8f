#pragma once
// The pictures named on the command line: a file is taken as given (whatever
// its name); a folder stands for every picture file below it, found by its
// extension (case ignored), in path order.

#include <string>
#include <vector>

std::vector<std::string> expand_pictures(const std::vector<std::string>& inputs);

// True for the extensions of the picture formats OpenCV decodes.
bool has_picture_extension(const std::string& path);
