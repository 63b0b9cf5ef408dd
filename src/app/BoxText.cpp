/*
 * Cuts the text at its own line breaks, then refills each line word by word, asking measure
 * whether the next word still fits. A flag carried from one source line to the next decides
 * whether that line is copied unmeasured.
 */
#include "BoxText.h"

std::string wrapAtBlanks(std::string_view text, int width,
                         const std::function<int(std::string_view)>& measure)
{
    std::string wrapped;
    std::size_t lineStart = 0;
    bool afterColon = false;
    while (lineStart <= text.size()) {
        const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        if (afterColon) {
            // A command (or a path) introduced by a colon: whole.
            wrapped += std::string(line);
            if (lineEnd < text.size())
                wrapped += "\n";
            afterColon = !line.empty() && line.back() == ':';
            lineStart = lineEnd + 1;
            continue;
        }
        afterColon = !line.empty() && line.back() == ':';
        // Fills the line word by word; a blank where it breaks is dropped.
        std::string current;
        std::size_t at = 0;
        while (at <= line.size()) {
            const std::size_t blank = std::min(line.find(' ', at), line.size());
            const std::string_view word = line.substr(at, blank - at);
            // A leading blank yields an empty first word; testing at as well as current keeps that
            // blank, so " a" stays " a".
            const std::string candidate =
                current.empty() && at == 0 ? std::string(word) : current + " " + std::string(word);
            // With width 5 and one unit a character, "ab cdef g" breaks into "ab", "cdef" and "g".
            // Requiring a non-empty current keeps an empty line from being written.
            if (at > 0 && !current.empty() && measure(candidate) > width) {
                wrapped += current + "\n";
                current = std::string(word);
            } else {
                current = candidate;
            }
            at = blank + 1;
        }
        wrapped += current;
        if (lineEnd < text.size())
            wrapped += "\n";
        lineStart = lineEnd + 1;
    }
    return wrapped;
}
