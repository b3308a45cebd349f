#!/usr/bin/env python3
"""Generates the typed text tree and one compiled table per locale from the text tables.

Each table is a JSON object from dotted key to text, one file per locale named after its
AppLocale member (en.json, ptBr.json, ...). English defines the keys, their order and each
builder's placeholders ({name} in the text); every other table must hold exactly the same keys
with the same placeholders. Invisible characters must be written as \\u escapes so that a reader
of the file can see them. Markers such as <support address> are replaced by the build's settings,
and the placeholders are checked again with the settings in, as the app reads them.

Any problem is reported on stderr with the file and key, and the exit code is 1.
"""

import argparse
import json
import keyword
import os
import re
import sys
import unicodedata

PLACEHOLDER = re.compile(r"\{([A-Za-z][A-Za-z0-9]*)\}")
SEGMENT = re.compile(r"^[a-z][A-Za-z0-9]*$")
WHOLE_NUMBER_PLACEHOLDERS = {"days", "delay"}
MARKERS = {
    "support address": "<support address>",
    "web site": "<web site>",
    "channel link": "<channel link>",
    "company name": "<company name>",
}
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
    "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
    "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
    "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
    "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
    "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
    "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    # Names the tree's own classes use.
    "locale", "metadata", "root",
}


class TableError(Exception):
    pass


def is_invisible(ch):
    if ch in "\n":
        return False
    category = unicodedata.category(ch)
    if category in ("Cf", "Zl", "Zp", "Cc", "Co", "Cn"):
        return True
    if category == "Zs" and ch != " ":
        return True
    code = ord(ch)
    return (0xFE00 <= code <= 0xFE0F or 0xE0100 <= code <= 0xE01EF or code == 0x034F
            or 0x180B <= code <= 0x180F)


def read_table(path):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        source = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        raise TableError(f"{path}: not UTF-8 ({error})")
    if source.startswith("\ufeff"):
        source = source[1:]
    for number, line in enumerate(source.split("\n"), start=1):
        for ch in line:
            if is_invisible(ch) and ch != "\t":
                raise TableError(
                    f"{path}:{number}: invisible character U+{ord(ch):04X} must be written as "
                    f"\\u{ord(ch):04x}")

    def no_duplicates(pairs):
        seen = {}
        for key, value in pairs:
            if key in seen:
                raise TableError(f"{path}: key [{key}] appears twice")
            seen[key] = value
        return seen

    try:
        table = json.loads(source, object_pairs_hook=no_duplicates)
    except json.JSONDecodeError as error:
        raise TableError(f"{path}: not valid JSON ({error})")
    if not isinstance(table, dict):
        raise TableError(f"{path}: the table must be one object from key to text")
    for key, text in table.items():
        if not isinstance(text, str):
            raise TableError(f"{path}: the value of [{key}] is not a text")
    return table


def placeholders_of(path, key, text):
    names = PLACEHOLDER.findall(text)
    rest = PLACEHOLDER.sub("", text)
    if "{" in rest or "}" in rest:
        raise TableError(f"{path}: [{key}] has a brace that is not part of a placeholder")
    return names


def placeholder_problem(path, key, text, placeholders):
    """What is wrong with the placeholders of `text` against English's, or None."""
    try:
        found = placeholders_of(path, key, text)
    except TableError as error:
        return str(error)
    if sorted(set(found)) != sorted(placeholders):
        return (f"{path}: [{key}] has placeholders {sorted(set(found))}, English has "
                f"{sorted(placeholders)}")
    return None


def fill_settings(text, settings):
    for marker, value in settings.items():
        text = text.replace(marker, value)
    return text


def check_key(path, key):
    segments = key.split(".")
    if len(segments) < 2 or not all(SEGMENT.match(s) for s in segments):
        raise TableError(f"{path}: [{key}] is not a dotted key of lowerCamelCase segments")


def member_name(segment):
    if segment in CPP_KEYWORDS or keyword.iskeyword(segment):
        return "k" + segment[0].upper() + segment[1:]
    return segment


def class_name(path):
    return "".join(s[0].upper() + s[1:] for s in path) + "Texts"


def cpp_u16(text):
    out = ['u"']
    for ch in text:
        code = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "?":
            out.append("\\?")  # no trigraphs, whatever the compiler
        elif 0x20 <= code < 0x7F:
            out.append(ch)
        elif code < 0x20 or 0x7F <= code < 0xA0:
            out.append("\\x%x" % code + '" u"')
        elif code <= 0xFFFF:
            out.append("\\u%04x" % code)
        else:
            out.append("\\U%08x" % code)
    out.append('"')
    return "".join(out)


def cpp_str(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Section:
    def __init__(self, path):
        self.path = path
        self.children = []  # Section, in first-seen order
        self.keys = []  # (member, index, key, placeholders)

    @property
    def cls(self):
        return class_name(self.path)


def build_tree(english, path):
    root = Section([])
    by_path = {(): root}
    for index, (key, placeholders) in enumerate(english):
        segments = key.split(".")
        parent = root
        for depth in range(1, len(segments)):
            sub = tuple(segments[:depth])
            if sub not in by_path:
                section = Section(list(sub))
                by_path[sub] = section
                parent.children.append(section)
            parent = by_path[sub]
        parent.keys.append((member_name(segments[-1]), index, key, placeholders))
    for section in by_path.values():
        names = [m for m, _, _, _ in section.keys] + [member_name(c.path[-1])
                                                      for c in section.children]
        duplicates = {n for n in names if names.count(n) > 1}
        if duplicates:
            raise TableError(
                f"{path}: section [{'.'.join(section.path)}] has a key and a section both named "
                f"{sorted(duplicates)}")
    return root


def post_order(section):
    for child in section.children:
        yield from post_order(child)
    yield section


def args_struct(member, placeholders):
    name = member[0].upper() + member[1:] + "Args"
    fields = " ".join(
        f"{'WholeNumber' if p in WHOLE_NUMBER_PLACEHOLDERS else 'TextArg'} {p};"
        for p in placeholders)
    return name, f"struct {name} {{ {fields} }};"


HEADER_NOTE = "// Generated by app/i18n/generate_texts.py from app/i18n/tables; do not edit.\n"


def write(path, content):
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != content:
        with open(path, "w", encoding="utf-8") as f:
            f.write(content)


def gen_header(root):
    out = [HEADER_NOTE, "#pragma once\n\n#include <memory>\n\n#include <QString>\n\n",
           '#include "i18n/text_arguments.h"\n#include "i18n/text_tree.h"\n\n',
           "namespace vesk::i18n {\n\n"]
    for section in post_order(root):
        if not section.path:
            continue
        cls = section.cls
        out.append(f"// Texts under \"{'.'.join(section.path)}\".\n")
        out.append(f"class {cls} {{\n public:\n")
        out.append(f"  explicit {cls}(const TextTree& root);\n")
        out.append(f"  {cls}(const {cls}&) = delete;\n  {cls}& operator=(const {cls}&) = delete;\n")
        out.append(f"  ~{cls}();\n\n")
        for member, _, _, placeholders in section.keys:
            if placeholders:
                struct_name, struct = args_struct(member, placeholders)
                out.append(f"  {struct}\n  QString {member}(const {struct_name}& args) const;\n")
            else:
                out.append(f"  const QString& {member}() const;\n")
        for child in section.children:
            out.append(f"  const {child.cls}& {member_name(child.path[-1])}() const;\n")
        out.append("\n private:\n  const TextTree& root_;\n")
        for child in section.children:
            out.append(f"  mutable std::unique_ptr<{child.cls}> {member_name(child.path[-1])}_;\n")
        out.append("};\n\n")
    out.append("// The text tree of one locale: typed sections made on first read and kept, and the\n"
               "// flat lookup by dotted key of the tree it derives from.\n")
    out.append("class AppTexts : public TextTree {\n public:\n")
    out.append("  explicit AppTexts(std::shared_ptr<const TextTable> table);\n  ~AppTexts();\n\n")
    for child in root.children:
        out.append(f"  const {child.cls}& {member_name(child.path[-1])}() const;\n")
    out.append("\n private:\n")
    for child in root.children:
        out.append(f"  mutable std::unique_ptr<{child.cls}> {member_name(child.path[-1])}_;\n")
    out.append("};\n\n}  // namespace vesk::i18n\n")
    return "".join(out)


def lazy_accessor(owner, child, root_expr):
    name = member_name(child.path[-1])
    return (f"const {child.cls}& {owner}::{name}() const {{\n"
            f"  if (!{name}_) {name}_ = std::make_unique<{child.cls}>({root_expr});\n"
            f"  return *{name}_;\n}}\n\n")


def gen_source(root):
    out = [HEADER_NOTE, '#include "i18n/app_texts.h"\n\nnamespace vesk::i18n {\n\n']
    for section in post_order(root):
        if not section.path:
            continue
        cls = section.cls
        out.append(f"{cls}::{cls}(const TextTree& root) : root_(root) {{}}\n")
        out.append(f"{cls}::~{cls}() = default;\n\n")
        for member, index, key, placeholders in section.keys:
            if placeholders:
                struct_name, _ = args_struct(member, placeholders)
                values = ", ".join(f"args.{p}.text()" for p in placeholders)
                out.append(f"// {key}\nQString {cls}::{member}(const {struct_name}& args) const "
                           f"{{\n  return root_.fillAt({index}, {{{values}}});\n}}\n\n")
            else:
                out.append(f"// {key}\nconst QString& {cls}::{member}() const {{\n"
                           f"  return root_.textAt({index});\n}}\n\n")
        for child in section.children:
            out.append(lazy_accessor(cls, child, "root_"))
    out.append("AppTexts::AppTexts(std::shared_ptr<const TextTable> table) "
               ": TextTree(std::move(table)) {}\n")
    out.append("AppTexts::~AppTexts() = default;\n\n")
    for child in root.children:
        out.append(lazy_accessor("AppTexts", child, "*this"))
    out.append("}  // namespace vesk::i18n\n")
    return "".join(out)


def gen_keys(english):
    out = [HEADER_NOTE, '#include <array>\n#include <string_view>\n\n#include "i18n/text_table.h"\n\n',
           "namespace vesk::i18n {\nnamespace {\n\n"]
    for index, (key, placeholders) in enumerate(english):
        if placeholders:
            names = ", ".join(cpp_str(p) for p in placeholders)
            out.append(f"constexpr std::string_view kPlaceholders{index}[] = {{{names}}};\n")
    out.append("\nconstexpr TextKeyInfo kKeys[] = {\n")
    for index, (key, placeholders) in enumerate(english):
        span = f"kPlaceholders{index}" if placeholders else "{}"
        out.append(f"    {{{cpp_str(key)}, {span}}},\n")
    out.append("};\n\n}  // namespace\n\n"
               "std::span<const TextKeyInfo> textKeyInfos() { return kKeys; }\n\n"
               "}  // namespace vesk::i18n\n")
    return "".join(out)


def maker_name(locale):
    return "makeTable" + locale[0].upper() + locale[1:]


def gen_table(locale, table):
    out = [HEADER_NOTE, '#include "i18n/text_table.h"\n\nnamespace vesk::i18n::tables {\n\n',
           f"std::shared_ptr<const TextTable> {maker_name(locale)}() {{\n",
           "  static constexpr RawText kTexts[] = {\n"]
    for key, text in table.items():
        out.append(f"      {{{cpp_str(key)}, {cpp_u16(text)}}},\n")
    out.append(f"  }};\n  return requireTable(AppLocale::{locale}, kTexts);\n}}\n\n"
               "}  // namespace vesk::i18n::tables\n")
    return "".join(out)


def gen_built_in(locales):
    out = [HEADER_NOTE, '#include "i18n/text_table.h"\n\nnamespace vesk::i18n::tables {\n\n']
    for locale in locales:
        out.append(f"std::shared_ptr<const TextTable> {maker_name(locale)}();\n")
    out.append("\nstd::span<const BuiltInTable> builtInTables() {\n"
               "  static constexpr BuiltInTable kTables[] = {\n")
    for locale in locales:
        out.append(f"      {{AppLocale::{locale}, &{maker_name(locale)}}},\n")
    out.append("  };\n  return kTables;\n}\n\n}  // namespace vesk::i18n::tables\n")
    return "".join(out)


def gen_typed_members(root):
    out = [HEADER_NOTE, '#include "i18n/typed_members.h"\n\n#include <stdexcept>\n\n',
           '#include "i18n/app_texts.h"\n\n',
           "namespace vesk::i18n {\nnamespace {\n\n"
           "template <class A>\n"
           "A argumentAs(const TextArguments& arguments, std::string_view name) {\n"
           "  const QString& text = arguments.find(name)->second.text();\n"
           "  if constexpr (std::same_as<A, WholeNumber>) {\n"
           "    bool whole = false;\n"
           "    const qlonglong number = text.toLongLong(&whole);\n"
           "    if (!whole) throw std::invalid_argument(\"not a whole number: \" + text.toStdString());\n"
           "    return WholeNumber(number);\n"
           "  } else {\n"
           "    return A(text);\n"
           "  }\n"
           "}\n\n"
           "}  // namespace\n\n"
           "void forEachTypedMember(const AppTexts& texts, const TypedMemberVisitor& visit) {\n"]

    def walk(section, expr):
        for member, _, key, placeholders in section.keys:
            if placeholders:
                struct_name, _ = args_struct(member, placeholders)
                checks = "".join(
                    f"        if (!arguments.contains({cpp_str(p)})) return std::unexpected("
                    f"MissingTextArgument{{{cpp_str(key)}, {cpp_str(p)}}});\n"
                    for p in placeholders)
                fields = ", ".join(
                    f".{p} = argumentAs<{'WholeNumber' if p in WHOLE_NUMBER_PLACEHOLDERS else 'TextArg'}>"
                    f"(arguments, {cpp_str(p)})" for p in placeholders)
                out.append(
                    f"  visit({cpp_str(key)}, TextValue(TextBuilder(\n"
                    f"      [&texts](const TextArguments& arguments)"
                    f" -> std::expected<QString, MissingTextArgument> {{\n{checks}"
                    f"        return {expr}.{member}({{{fields}}});\n      }})));\n")
            else:
                out.append(f"  visit({cpp_str(key)}, TextValue({expr}.{member}()));\n")
        for child in section.children:
            walk(child, f"{expr}.{member_name(child.path[-1])}()")

    for child in root.children:
        walk(child, f"texts.{member_name(child.path[-1])}()")
    out.append("}\n\n}  // namespace vesk::i18n\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True, help="folder for the generated sources")
    parser.add_argument("--setting", action="append", default=[],
                        help="NAME=VALUE for a marker <NAME> of the texts")
    parser.add_argument("tables", nargs="+", help="the tables; en.json must be among them")
    options = parser.parse_args()

    try:
        settings = {}
        for setting in options.setting:
            name, _, value = setting.partition("=")
            if name not in MARKERS:
                raise TableError(f"unknown setting [{name}]")
            settings[MARKERS[name]] = value

        tables = {}
        for path in options.tables:
            locale = os.path.splitext(os.path.basename(path))[0]
            if not SEGMENT.match(locale):
                raise TableError(f"{path}: the file name must be an AppLocale member name")
            tables[locale] = (path, read_table(path))
        if "en" not in tables:
            raise TableError("the English table en.json is required")

        en_path, en_table = tables["en"]
        english = []
        for key, text in en_table.items():
            check_key(en_path, key)
            english.append((key, placeholders_of(en_path, key, text)))
        # Placeholders are named once per text and in the order English states them.
        for key, placeholders in english:
            if len(set(placeholders)) != len(placeholders):
                raise TableError(f"{en_path}: [{key}] names a placeholder twice")
        expected = dict(english)

        problems = []
        for locale, (path, table) in tables.items():
            for key in table:
                if key not in expected:
                    problems.append(f"{path}: unknown key [{key}]")
            for key, placeholders in english:
                if key not in table:
                    problems.append(f"{path}: missing key [{key}]")
                    continue
                problem = placeholder_problem(path, key, table[key], placeholders)
                if problem:
                    problems.append(problem)
                    continue
                # The app checks the texts as compiled, with the settings put in: a setting that
                # holds a brace must stop the build here, not the app at its start.
                filled = fill_settings(table[key], settings)
                problem = placeholder_problem(path, key, filled, placeholders)
                if problem:
                    used = sorted(n for n, m in MARKERS.items() if m in table[key] and m in settings)
                    problems.append(f"{problem}, once the build's settings {used} are put in")
                table[key] = filled
            unfilled = [k for k, t in table.items() if any(m in t for m in MARKERS.values())]
            for key in unfilled:
                problems.append(f"{path}: [{key}] holds a marker the build gave no value for")
        if problems:
            raise TableError("\n".join(problems))

        root = build_tree(english, en_path)
        os.makedirs(os.path.join(options.out, "i18n"), exist_ok=True)
        write(os.path.join(options.out, "i18n", "app_texts.h"), gen_header(root))
        write(os.path.join(options.out, "app_texts.cpp"), gen_source(root))
        write(os.path.join(options.out, "text_keys.cpp"), gen_keys(english))
        write(os.path.join(options.out, "typed_members.cpp"), gen_typed_members(root))
        locales = sorted(tables)
        for locale in locales:
            write(os.path.join(options.out, f"table_{locale}.cpp"),
                  gen_table(locale, tables[locale][1]))
        write(os.path.join(options.out, "built_in_tables.cpp"), gen_built_in(locales))
    except TableError as error:
        print(f"text tables: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
