/*
 * Shared helpers of the RTF reader and writer: conversion between twips and document pixels, the
 * code page a font's \fcharset selects, and decoding code-page bytes with Qt's string decoder.
 */
#include "store/RtfText.h"

#include "store/RtfTextParts.h"
#include "store/Twips.h"

#include <QStringDecoder>

#include <map>

namespace RtfTextParts {

double units(int twips)
{
    return double(twips) / Twips::kPerPixel; // document lengths are pixels
}
int twips(double units)
{
    // Rounded to whole twips, since RTF lengths are integers.
    return qRound(units * Twips::kPerPixel);
}

int charsetCodePage(int charset)
{
    static const std::map<int, int> kPages = {
        {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950}, {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}, {255, 437}};
    const auto it = kPages.find(charset);
    // A charset missing from the table gives 0, which makes the caller use the document's
    // \ansicpg.
    return it == kPages.end() ? 0 : it->second;
}

QByteArray codecName(int codePage)
{
    switch (codePage) {
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 437:
    case 850:
        return "IBM" + QByteArray::number(codePage);
    case 65001:
        return "UTF-8";
    default:
        // Every other page, 1252 included, takes the "windows-" name: 1250 gives "windows-1250".
        return "windows-" + QByteArray::number(codePage);
    }
}

QString decodeBytes(const QByteArray& bytes, int codePage)
{
    QStringDecoder decoder(codecName(codePage).constData());
    // When Qt has no decoder for the name, the bytes are decoded as kDefaultCodePage instead of
    // being lost.
    if (!decoder.isValid())
        decoder = QStringDecoder(codecName(kDefaultCodePage).constData());
    return decoder.decode(bytes);
}

} // namespace RtfTextParts

bool RtfText::isRtf(const QByteArray& bytes)
{
    return bytes.startsWith("{\\rtf");
}
