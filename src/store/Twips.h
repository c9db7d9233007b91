#pragma once

// Lengths are kept in twips, as the program always kept them: 1440 an inch, so 15 a pixel at 96
// pixels an inch (window sizes, places and column widths; the rich text's lengths).
namespace Twips {
constexpr int kPerPixel = 15;
constexpr int toPixels(int twips)
{
    return twips / kPerPixel;
}
constexpr int fromPixels(int pixels)
{
    return pixels * kPerPixel;
}
} // namespace Twips
