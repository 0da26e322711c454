// Reading a text file by items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/SequentialInput.h"

namespace {

// Empty items are kept, so the result shows where ReadItem found an item with no text and where it
// found none at all.
std::vector<std::string> Items(const std::string& content) {
  plat::SequentialInput in;
  in.SetContent(content);
  std::vector<std::string> items;
  std::string item;
  while (in.ReadItem(item)) items.push_back(item);
  return items;
}

TEST(SequentialInput, ItemsEndAtCommasAndLineEnds) {
  using V = std::vector<std::string>;
  // Quotes protect commas, and an unclosed quote runs to the end of the content, line end
  // included. Text between a closing quote and the next comma is dropped, and a final comma starts
  // no further item.
  struct Case {
    std::string content;
    V items;
  } cases[] = {
      {"[CONFIGURAZIONE]\r\nlingua=2\r\nporta_com=COM3:\r\n", {"[CONFIGURAZIONE]", "lingua=2", "porta_com=COM3:"}},
      {"a\nb\nc", {"a", "b", "c"}},
      {"  a , b\r\nc", {"a", "b", "c"}},
      {"\"x, y\" , z\n", {"x, y", "z"}},
      {"\"open quote\n", {"open quote\n"}},
      {"\r\n\r\nq", {"", "", "q"}},
      {"", {}},
      {"a,", {"a"}},
      {"\"q\"tail,next", {"q", "next"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Items(c.content), c.items) << c.content;
}

TEST(SequentialInput, MissingFileDoesNotOpen) {
  plat::SequentialInput in;
  EXPECT_FALSE(in.Open("/nonexistent/kelvast/ZylS.ini"));
  // The item starts out filled, to show that a failed read clears it.
  std::string item = "x";
  EXPECT_FALSE(in.ReadItem(item));
  EXPECT_TRUE(item.empty());
}

}  // namespace
