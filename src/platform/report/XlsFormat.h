#pragma once

#include <QtGlobal>

// The numbers of the Excel 97-2003 (BIFF8) workbook format the export writes.
namespace Xls {

// Record types of the Excel 97-2003 (BIFF8) stream.
enum RecordType : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kInterfaceHdr = 0x00E1,
    kInterfaceEnd = 0x00E2,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kHeader = 0x0014,
    kFooter = 0x0015,
    kSetup = 0x00A1,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
    kBoolErr = 0x0205,
    kWindow2 = 0x023E,
};

constexpr int kMaxRecordData = 8224;  // BIFF8 limit of one record's data
constexpr int kRecordHeaderBytes = 4; // type and length
constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kBofGlobals = 0x0005;
constexpr quint16 kBofWorksheet = 0x0010;
constexpr quint16 kCodePageUtf16 = 1200;
constexpr int kMaxRowsPerSheet = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxCellChars = 32767;
constexpr int kMaxColumnChars = 255;
constexpr int kSstBucketsMax = 128;
constexpr int kSstBucketMin = 8;
constexpr double kFirstUnambiguousSerial =
    61; // 1 March 1900: before it the workbook's day count is off by one

// Fonts: four records for indices 0-3, then index 5 and 6 (index 4 does not exist in the format).
constexpr quint16 kFontBold = 5;
constexpr quint16 kFontTitle = 6;
constexpr quint16 kTwipsPerPoint = 20;

// Number formats of our own, after the built-in ones.
constexpr quint16 kFormatDate = 164;
constexpr quint16 kFormatDateTime = 165;
constexpr quint16 kFormatTime = 166;
constexpr quint16 kFormatDateTimeMs = 167; // the two above with milliseconds
constexpr quint16 kFormatTimeMs = 168;

// Cell formats: 0-14 are the style formats every workbook has, 15 the default cell format.
constexpr int kStyleXfCount = 15;
constexpr quint16 kXfGeneral = 15;
constexpr quint16 kXfDate = 16;
constexpr quint16 kXfDateTime = 17;
constexpr quint16 kXfHeading = 18;
constexpr quint16 kXfTitle = 19;
constexpr quint16 kXfTime = 20;
constexpr quint16 kXfDateTimeMs = 21; // for values with a fraction of a second
constexpr quint16 kXfTimeMs = 22;

constexpr quint16 kPaperA4 = 9;

} // namespace Xls
