// The name the program gave dos_start_up, shared by the layer's parts on
// every host.
#pragma once

#include <string>

const std::string& program_name();
