/*
 * Turns one English message of the TOML parser into one line for the user by searching it for
 * known words. kSentences pairs those words with a Russian sentence, and tomlSyntaxMessage walks
 * the table from the top and stops at the first words found, so the order of the rows is part of
 * the logic.
 */
#include "batch/toml_messages.h"

#include <utility>

namespace tivelka {
namespace {

// The first entry whose words the parser's message holds gives the sentence.
constexpr std::pair<std::string_view, std::string_view> kSentences[] = {
    {"control character", "управляющий знак (кроме табуляции) вне строки или в строке без \\-записи"},
    {"surrogates", "недопустимый знак Юникода"},
    {"U+10FFFF", "недопустимый знак Юникода"},
    {"escape sequence", "неизвестная запись с обратной косой чертой"},
    {"line-ending backslash", "после обратной косой черты в конце строки есть ещё знаки"},
    {"multi-line strings are prohibited", "многострочная строка на месте ключа"},
    {"redefine existing", "ключ или таблица с этим именем уже есть"},
    {"cannot insert", "ключ или таблица с этим именем уже есть"},
    {"blank bare keys", "пустое имя таблицы"},
    {"[[array-of-table]] brackets", "скобки [[ и ]] пишутся слитно"},
    {"end-of-file", "файл кончился посреди записи (не закрыта кавычка или скобка?)"},
    {"expected '='", "после ключа нужен знак ="},
    {"dangling comma", "лишняя запятая перед }"},
    {"closing '}', saw comma", "лишняя запятая в таблице в фигурных скобках"},
    {"closing '}'", "в таблице в фигурных скобках нужна запятая или }"},
    {"closing ']', saw comma", "лишняя запятая в массиве"},
    {"closing ']'", "в массиве нужна запятая или ]"},
    {"expected ']'", "заголовок таблицы не закрыт скобкой ]"},
    {"not representable in 64 bits", "число слишком велико"},
    {"leading zeroes", "число не может начинаться нулём"},
    {"underscores", "знак подчёркивания в числе не на месте"},
    {"exceeds length limit", "слишком длинное число"},
    {"numeric value too long", "слишком длинное число"},
    {"maximum nested value depth", "массивы и таблицы вложены слишком глубоко"},
    {"digit", "неверная запись числа, даты или времени"},
    {"exponent", "неверная запись числа"},
    {"between", "неверная запись даты или времени"},
    {"bare key starting character", "здесь ждётся ключ (имя, строка в кавычках) или заголовок таблицы"},
    {"expected keys, tables", "здесь ждётся ключ, заголовок таблицы [..] или комментарий #"},
    {"comment or whitespace", "после значения в той же строке может быть только комментарий #"},
    {"value-terminator", "после значения в той же строке может быть только комментарий #"},
    {"as a value", "непонятное значение (текст берётся в кавычки)"},
    {"value type", "непонятное значение (текст берётся в кавычки)"},
    {"expected value", "здесь ждётся значение"},
};

}  // namespace

std::string tomlSyntaxMessage(std::string_view parserMessage) {
  // Stays when no row matches, as with an empty message or a wording the table does not hold; the
  // parser's own text in the parentheses then carries the detail.
  std::string_view sentence = "запись не по правилам TOML";
  // Narrow words have to stand above the wider ones they contain. A message with "closing '}', saw
  // comma" also holds "closing '}'"; the comma row comes first, so the reader hears of an extra
  // comma. With the two rows swapped the same message would say that a comma or } is needed. A new
  // row needs its place chosen the same way.
  for (auto [words, meaning] : kSentences) {
    if (parserMessage.find(words) != std::string_view::npos) {
      sentence = meaning;
      break;
    }
  }
  return "неверная запись TOML: " + std::string(sentence) + " (" + std::string(parserMessage) + ")";
}

}  // namespace tivelka
