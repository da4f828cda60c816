/*
 * Maps a public chat to numbered record fields and back through RecordCodec. Reading picks an
 * accessor per field, which settles whether an absent field throws, takes a fallback or stays
 * empty.
 */
#include "data/local/public_chat_adapter.h"

#include "data/local/record_codec.h"

// The ids, title, preview, author name and both times are required and throw when absent. The
// counts go through integerOr, so a stored 3.0 throws as a wrong type, unlike in the adapters that
// use numberOr; toInt then checks the int range. A record without field 13 reads as active.
PublicChat PublicChatAdapter::readRecord(BoxReader& reader) const {
    const RecordFields fields = RecordCodec::read(reader, QStringLiteral("PublicChat"));
    return PublicChat{
        .id = fields.text(0),
        .chatId = fields.text(1),
        .title = fields.text(2),
        .preview = fields.text(3),
        .authorId = fields.text(4),
        .authorName = fields.text(5),
        .authorAvatar = fields.optionalText(6),
        .voteCount = fields.toInt(7, fields.integerOr(7, 0)),
        .commentCount = fields.toInt(8, fields.integerOr(8, 0)),
        .createdAt = fields.dateTime(9),
        .madePublicAt = fields.dateTime(10),
        .isVotedByCurrentUser = fields.booleanOr(11, false),
        .tags = fields.textListOr(12, {}),
        .isActive = fields.booleanOr(13, true),
    };
}

// The numbers must match those in readRecord. An absent avatar is written as a null under field 6,
// which reads back as absent, so each record carries all fourteen fields.
void PublicChatAdapter::writeRecord(BoxWriter& writer, const PublicChat& chat) const {
    RecordCodec::write(writer, {
                                   {0, RecordCodec::text(chat.id)},
                                   {1, RecordCodec::text(chat.chatId)},
                                   {2, RecordCodec::text(chat.title)},
                                   {3, RecordCodec::text(chat.preview)},
                                   {4, RecordCodec::text(chat.authorId)},
                                   {5, RecordCodec::text(chat.authorName)},
                                   {6, RecordCodec::text(chat.authorAvatar)},
                                   {7, BoxValue::fromInt(chat.voteCount)},
                                   {8, BoxValue::fromInt(chat.commentCount)},
                                   {9, RecordCodec::dateTime(chat.createdAt)},
                                   {10, RecordCodec::dateTime(chat.madePublicAt)},
                                   {11, BoxValue::fromBool(chat.isVotedByCurrentUser)},
                                   {12, RecordCodec::textList(chat.tags)},
                                   {13, BoxValue::fromBool(chat.isActive)},
                               });
}
