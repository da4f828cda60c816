#include "data/models/building_block.h"

#include "core/extensions/string_extension.h"

BuildingBlock BuildingBlock::create(const QString& content, const std::optional<QString>& sourceMessageId,
                                    const Clock& clock, const UuidGenerator& uuids) {
    // Ids made of the creation millisecond collide for blocks made within one millisecond, and deleting
    // one then deleted both: new blocks get a UUID.
    const qsizetype lineEnd = content.indexOf(QLatin1Char('\n'));
    return BuildingBlock{
        .id = uuids.v4(),
        .content = content,
        .createdAt = clock.now(),
        .title = StringExtension::take(lineEnd < 0 ? content : content.left(lineEnd)),
        .sourceMessageId = sourceMessageId,
    };
}
