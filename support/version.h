// The version text shown by the banner and both protocols.
#pragma once

#include <string>

std::string version_string();
