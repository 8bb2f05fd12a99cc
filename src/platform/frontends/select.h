#pragma once
// Chooses the front end for people: a window when a graphical display is available, else the terminal.
#include <memory>
#include <string>

#include "platform/front_end.h"
#include "platform/frontends/scaler.h"

namespace rs {

enum class FrontEndChoice { Default, Window, Terminal };

// Makes the front end asked for; nullptr with the reason in *why when it cannot be had.
// scale: how a window scales the picture.
std::unique_ptr<FrontEnd> makeInteractiveFrontEnd(FrontEndChoice choice, const std::string& programName,
                                                  std::string* why, ScaleMode scale = ScaleMode::Smooth);

}  // namespace rs
