/*
 * Gives the three recipe enums their text form. Each toString overload wraps its entry array in a
 * name table, and one shared helper joins the enum's name and the value's name. A value added to
 * an enum needs an entry in the matching array, as its text is listed nowhere else here.
 */
#include "features/home/widgets/recipe/logic/recipe_status.h"

#include "core/helpers/enum_names.h"

#include <array>

namespace {

template <typename E>
QString qualified(const EnumNames<E>& names, E value) {
    // For RecipeStep::fill this joins "RecipeStep", a point and "fill" into "RecipeStep.fill".
    return QLatin1String(names.enumName()) + u'.' + names.nameOf(value);
}

// The array's size is deduced from its entries, so adding one needs no count to be changed.
constexpr std::array kStepEntries{
    EnumNames<RecipeStep>::Entry{RecipeStep::structure, "structure"},
    EnumNames<RecipeStep>::Entry{RecipeStep::fill, "fill"},
};
constexpr std::array kStatusEntries{
    EnumNames<RecipeStatus>::Entry{RecipeStatus::initial, "initial"},
    EnumNames<RecipeStatus>::Entry{RecipeStatus::filling, "filling"},
    EnumNames<RecipeStatus>::Entry{RecipeStatus::generating, "generating"},
    EnumNames<RecipeStatus>::Entry{RecipeStatus::success, "success"},
    EnumNames<RecipeStatus>::Entry{RecipeStatus::failure, "failure"},
};
constexpr std::array kPublishStatusEntries{
    EnumNames<RecipePublishStatus>::Entry{RecipePublishStatus::initial, "initial"},
    EnumNames<RecipePublishStatus>::Entry{RecipePublishStatus::loading, "loading"},
    EnumNames<RecipePublishStatus>::Entry{RecipePublishStatus::success, "success"},
    EnumNames<RecipePublishStatus>::Entry{RecipePublishStatus::failure, "failure"},
};

}  // namespace

QString toString(RecipeStep value) {
    // Built at compile time, so calls share one table and no set-up runs on the first call.
    static constexpr EnumNames<RecipeStep> names("RecipeStep", kStepEntries);
    return qualified(names, value);
}

QString toString(RecipeStatus value) {
    static constexpr EnumNames<RecipeStatus> names("RecipeStatus", kStatusEntries);
    return qualified(names, value);
}

QString toString(RecipePublishStatus value) {
    static constexpr EnumNames<RecipePublishStatus> names("RecipePublishStatus", kPublishStatusEntries);
    return qualified(names, value);
}
