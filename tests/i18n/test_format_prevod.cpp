// A translated text with its fields filled, or its key when it cannot be.
#include <gtest/gtest.h>

#include "i18n/jezici.h"

namespace vlx::i18n {
namespace {

TEST(GetTextWithParams, KeyWhenTheTextCannotBeFilled) {
    TableSet tables = {
        {"english", {{"saved", "Saved {naziv}"}, {"empty_field", "Value {}"}}},
        {"zh_cn", {{"upozorenje_valuta", "货币更改已应用。\n新货币：{valuta}"}}},
    };
    const JezikSistem zh(Json{{"jezik", "zh_cn"}}, tables);
    EXPECT_EQ(zh.get_text_with_params("upozorenje_valuta", Json{{"valuta", "USD"}}), "货币更改已应用。\n新货币：USD");
    EXPECT_EQ(zh.get_text_with_params("upozorenje_valuta", Json::object()), "upozorenje_valuta");
    EXPECT_EQ(zh.get_text_with_params("upozorenje_valuta", Json{{"valuta", "USD"}, {"extra", 1}}), "货币更改已应用。\n新货币：USD");
    EXPECT_EQ(zh.get_text_with_params("saved", Json{{"naziv", "A"}}), "Saved A") << "English behind Chinese";
    EXPECT_EQ(zh.get_text_with_params("empty_field", Json{{"x", 1}}), "empty_field");
    EXPECT_EQ(zh.get_text_with_params("in_no_table", Json::object()), "in_no_table");

    // English lacks the Chinese-only key, so other languages show the key.
    const JezikSistem en(Json::object(), tables);
    EXPECT_EQ(en.get_text_with_params("upozorenje_valuta", Json{{"valuta", "USD"}}), "upozorenje_valuta");
}

}  // namespace
}  // namespace vlx::i18n
