#pragma once

#include <QtGlobal>

/// Every bound the document parser keeps, in one place. The safety caps stop a crafted file from
/// taking the memory or the time of the machine; a file past one of them fails to parse. The text
/// budget cuts what a file gives; the listing limits only shorten what the prompt receives.
namespace FileParserLimits {

// Safety caps.

/// Bytes decompressed from one file, all archive members and office parts together.
inline constexpr qint64 kMaxUnpackedBytes = 100 * 1024 * 1024;
/// Decompressed bytes per byte of the file; checked once kUnpackRatioFloor bytes are out, so small
/// files that compress well still open.
inline constexpr qint64 kMaxUnpackRatio = 100;
inline constexpr qint64 kUnpackRatioFloor = 1024 * 1024;
/// Entries of one ZIP or TAR archive (office files included).
inline constexpr qint64 kMaxArchiveEntries = 10'000;
/// Entries of the map of one sparse file in a TAR: the archive library builds the whole map, some fifty
/// bytes an entry, before the file can be read or skipped.
inline constexpr qint64 kMaxSparseMapEntries = 100'000;
/// Characters of a name taken from a file (an archive member's path, a sheet's name) that are kept to be
/// shown; a longer name keeps its start and its end.
inline constexpr qsizetype kMaxShownNameChars = 1024;
/// Relationships of the workbook's or presentation's relationship part. Each names a part of the
/// package or, rarely, something outside it, so a real document lists no more than a few beyond its
/// parts; reading millions would take seconds.
inline constexpr qsizetype kMaxPackageRelationships = 2 * kMaxArchiveEntries;
/// Bytes of that relationship part, counted as they are read. Each relationship is a line of a few
/// hundred bytes, and a target longer than any part name names no part; parsing a part of a hundred
/// megabytes of such targets would take longer than all the rest of the document.
inline constexpr qint64 kMaxPackageRelationshipBytes = 10 * 1024 * 1024;
/// Element nesting of any XML read, office parts included. DTDs that declare entities are refused.
inline constexpr int kMaxXmlDepth = 256;
/// Attributes of one XML element; an element with more makes its XML damaged.
inline constexpr qsizetype kMaxXmlAttributes = 1000;
/// Pairs of attributes within one element, all elements of a file together: what the XML reader's
/// check for repeated attributes costs. Past it the XML is damaged.
inline constexpr qint64 kMaxXmlAttributePairs = 50'000'000;
/// Attribute definitions of an XML document type's attribute lists: the reader checks every element
/// against each.
inline constexpr qsizetype kMaxXmlAttributeDefinitions = 64;
/// Bytes of one XML tag (its attribute values included), comment, CDATA section, processing
/// instruction or document type: the XML reader holds each whole and reads it again as more arrives.
inline constexpr qint64 kMaxXmlTokenBytes = 1024 * 1024;
/// Namespace declarations in force at once, each held until its element ends.
inline constexpr qsizetype kMaxXmlNamespacesInScope = 256;
/// XML tokens read from one file, all its parts together: each element, attribute, run of character
/// data, comment, CDATA section, processing instruction, document type and entity or character reference
/// counts one. What bounds the time spent on parts that give little or no text, such as millions of
/// empty paragraphs or comments.
inline constexpr qint64 kMaxXmlTokens = 3'000'000;
/// Bytes of one entity or character reference in XML: more than any the reader can resolve ("&#x10FFFF;"
/// with leading zeros to spare); a longer one makes the XML damaged.
inline constexpr qsizetype kMaxXmlReferenceBytes = 64;
/// Cells an ODF spreadsheet may spell out through its repeat attributes.
inline constexpr qint64 kMaxOdfExpandedCells = 1'000'000;
/// Values of one JSON or YAML document (YAML aliases counted at every use) and their nesting.
inline constexpr qint64 kMaxStructuredNodes = 1'000'000;
inline constexpr int kMaxStructuredDepth = 256;
/// Wall-clock time one parse may take before it gives up; the caps above keep ordinary parses far
/// below it.
inline constexpr qint64 kMaxParseMilliseconds = 20'000;

/// Memory the document worker may use; past it the file "needs more memory than" this.
inline constexpr qint64 kWorkerMemoryBytes = 256 * 1024 * 1024;
/// Bytes of the document worker's answer past which the App ends it: far more than the text budget
/// and the file's facts take.
inline constexpr qint64 kMaxWorkerReplyBytes = 16 * 1024 * 1024;

// The text budget: characters of the text one file gives, every treatment's indentation, repeats and
// listing lines included. The text stops there and ends with a line saying it was cut.
inline constexpr qsizetype kMaxTextChars = 2'000'000;
/// Characters of the text a document worker's reply may hold: the budget and the line that says it was cut.
inline constexpr qsizetype kMaxReplyTextChars = kMaxTextChars + 1024;

/// YAML longer than this many bytes is given as its text: its JSON could not be shown whole, and the
/// YAML parser would take seconds over it.
inline constexpr qsizetype kMaxConvertedYamlBytes = kMaxTextChars;

/// A file of the text treatment whose bytes are more than this share malformed UTF-8 is summarised as
/// a binary file instead.
inline constexpr double kMaxMalformedUtf8Share = 0.25;

// Listing limits.

inline constexpr qsizetype kMaxTableRows = 100;
inline constexpr qsizetype kMaxDocumentStrings = 100;
inline constexpr qsizetype kMaxBinaryStrings = 30;
inline constexpr qsizetype kMaxCertificateStrings = 10;
inline constexpr qsizetype kMinReadableStringLength = 5;
/// Binary files above this size dump only their first kHexDumpHeadBytes.
inline constexpr qsizetype kFullHexDumpMaxBytes = 1024;
inline constexpr qsizetype kHexDumpHeadBytes = 256;
inline constexpr qsizetype kMaxListedArchiveEntries = 50;
inline constexpr qsizetype kMaxShownArchiveMembers = 5;
inline constexpr qsizetype kArchiveMemberPreviewChars = 1000;
inline constexpr qsizetype kCompressedPreviewChars = 5000;

}  // namespace FileParserLimits
