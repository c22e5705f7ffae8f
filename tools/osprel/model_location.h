#pragma once
// Where the osprel program looks for its model pack when --models is not given.

#include <string>

// The installed pack, found from the program's own location (so that a
// moved installation still finds it), when that folder exists; otherwise the
// build tree's pack.
std::string default_models_dir();
