#pragma once

#include <functional>
#include <string>
#include <string_view>

// A message box's text laid out for reading and copying: each line broken at
// blanks only, never inside a word (a path, a command's argument), so that
// what the technician copies from the box is what the system knows. Every
// view breaks the lines this way before its box does it less well (at a
// path's separators).
//
// `width` is the widest a line may be and `measure` the width of a text, in
// the view's own units. The text's own line breaks stay; a word wider than
// `width` stands alone on its line, whole; and a line that follows a line
// ending with a colon (a command to copy, a path) is never broken.
std::string wrapAtBlanks(std::string_view text, int width,
                         const std::function<int(std::string_view)>& measure);
