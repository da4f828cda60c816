#!/usr/bin/env python3
"""Writes the file parser fuzzer's seed corpus: a small file of every kind, and a small one of every way
the parser's tests and benchmark blow a file up (tests/support/hostile_files.h, here at a fraction of
their size), each behind the byte that picks its extension in file_parser_fuzzer.cpp's list."""

import gzip
import io
import pathlib
import tarfile
import zipfile

EXTENSIONS = [".txt", ".csv", ".xml", ".json", ".yaml", ".py", ".sh", "", ".bin", ".jks", ".docx",
              ".xlsx", ".pptx", ".odt", ".ods", ".odp", ".doc", ".zip", ".tar", ".gz", ".rar", ".tgz"]
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def zipped(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            archive.writestr(name, data)
    return out.getvalue()


def odf(body):
    return zipped([("mimetype", "application/vnd.oasis.opendocument"),
                   ("content.xml", '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
                    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                    'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0">'
                    f"<office:body>{body}</office:body></office:document-content>")])


def tarred(members, mode="w"):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode=mode, format=tarfile.USTAR_FORMAT) as archive:
        for name, data in members:
            info = tarfile.TarInfo(name)
            if name.endswith("/"):
                info.type = tarfile.DIRTYPE
                archive.addfile(info)
            else:
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))
    return out.getvalue()


SEEDS = {
    "text": (".txt", b"Plain notes\nwith two lines\n"),
    "csv": (".csv", b"name,age\nAda,36\nAlan,41\n"),
    "xml": (".xml", b'<?xml version="1.0"?><root a="1"><!-- c --><item>x</item><![CDATA[y]]></root>'),
    "json": (".json", b'{"b": [1, 2.5, true, null], "a": {"k": "v"}}'),
    "yaml": (".yaml", b"base: &b {x: 1}\nitems: [*b, 0x1f, .inf, '2']\nnested:\n  - a: ~\n"),
    "python": (".py", b"def f():\n    return 1\n"),
    "shell": (".sh", b"#!/bin/sh\necho hi\n"),
    "no_extension": ("", "caf\u00e9 au lait\n".encode()),
    "binary": (".bin", bytes(range(256)) * 5),
    "keystore": (".jks", b"\xfe\xed\xfe\xed\x00CN=Example, OU=Dev, O=Org\x00\x01"),
    "docx": (".docx", zipped([("word/document.xml",
                                '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                                "<w:body><w:p><w:r><w:t>Hello</w:t><w:tab/><w:t>world</w:t></w:r></w:p></w:body>"
                                "</w:document>")])),
    "xlsx": (".xlsx", zipped([
        ("xl/workbook.xml", f'<workbook xmlns:r="{REL}"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                                       'Target="worksheets/sheet1.xml"/></Relationships>'),
        ("xl/sharedStrings.xml", "<sst><si><t>name</t></si><si><r><t>A</t></r><r><t>da</t></r></si></sst>"),
        ("xl/worksheets/sheet1.xml", '<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c>'
                                     '<c r="C1" t="inlineStr"><is><t>x</t></is></c></row><row r="2">'
                                     '<c r="A2" t="s"><v>1</v></c><c r="B2"><v>36</v></c><c r="C2" t="b"><v>1</v></c>'
                                     "</row></sheetData></worksheet>")])),
    "pptx": (".pptx", zipped([
        ("ppt/presentation.xml", f'<p:presentation xmlns:p="p" xmlns:r="{REL}"><p:sldIdLst><p:sldId r:id="rId2"/>'
                                 "</p:sldIdLst></p:presentation>"),
        ("ppt/_rels/presentation.xml.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId2" '
                                            'Target="slides/slide1.xml"/></Relationships>'),
        ("ppt/slides/slide1.xml", '<p:sld xmlns:p="p" xmlns:a="a"><a:p><a:r><a:t>Title</a:t></a:r></a:p></p:sld>')])),
    "odt": (".odt", odf('<office:text><text:h>T</text:h><text:p>a<text:s text:c="2"/>b<text:tab/></text:p>'
                        "</office:text>")),
    "ods": (".ods", odf('<office:spreadsheet><table:table table:name="S"><table:table-row>'
                        '<table:table-cell table:number-columns-repeated="2"><text:p>v</text:p></table:table-cell>'
                        '</table:table-row></table:table></office:spreadsheet>')),
    "odp": (".odp", odf("<office:presentation><draw:page><text:p>Slide</text:p></draw:page></office:presentation>")),
    "doc": (".doc", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1Quarterly report\x00\x00"),
    "zip": (".zip", zipped([("docs/", ""), ("docs/README.md", "hello"), ("a.bin", b"\x00\x01")])),
    "tar": (".tar", tarred([("src/", b""), ("src/main.py", b"print(1)\n")])),
    "gzip": (".gz", gzip.compress(b"line one\nline two\n", mtime=0)),
    "rar": (".rar", b"Rar!\x1a\x07\x00"),
}


def xlsx(sheets, rows, strings):
    return zipped([
        ("xl/workbook.xml", f'<workbook xmlns:r="{REL}"><sheets>{sheets}</sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                                       'Target="worksheets/sheet1.xml"/></Relationships>'),
        ("xl/sharedStrings.xml", f"<sst>{strings}</sst>"),
        ("xl/worksheets/sheet1.xml", f"<worksheet><sheetData>{rows}</sheetData></worksheet>")])


def pptx(slide_list, slide):
    return zipped([
        ("ppt/presentation.xml", f'<p:presentation xmlns:p="p" xmlns:r="{REL}"><p:sldIdLst>{slide_list}'
                                 "</p:sldIdLst></p:presentation>"),
        ("ppt/_rels/presentation.xml.rels", f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" '
                                            'Target="slides/slide1.xml"/></Relationships>'),
        ("ppt/slides/slide1.xml", slide)])


def docx(body):
    return zipped([("word/document.xml", '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/'
                                         f'2006/main"><w:body>{body}</w:body></w:document>')])


def attributes(count):
    return "".join(f' a{index}=""' for index in range(count))


def yaml_alias_tree():
    yaml = "l: &l [" + ", ".join(["0"] * 4) + "]\nf: &c0 [" + ", ".join(["*l"] * 4) + "]\n"
    for level in range(1, 40):
        yaml += f"c{level}: &c{level} [*c{level - 1}]\n"
    return yaml + "root: [" + ", ".join(["*c39"] * 20) + "]\n"


def lying_zip():
    data = bytearray(zipped_stored([("notes.txt", "the original words")]))
    data[data.find(b"original")] = ord("O")
    return bytes(data)


def zipped_stored(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as archive:
        for name, data in members:
            archive.writestr(name, data)
    return out.getvalue()


# The hostile files, small.
HOSTILE_SEEDS = {
    "hostile_ods_repeated_long_cell": (".ods", odf(
        '<office:spreadsheet><table:table table:name="S"><table:table-row>'
        '<table:table-cell table:number-columns-repeated="1000000"><text:p>' + "x" * 200 +
        "</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet>")),
    "hostile_xlsx_shared_string_in_many_cells": (".xlsx", xlsx(
        '<sheet name="S" r:id="rId1"/>', "<row>" + '<c t="s"><v>0</v></c>' * 50 + "</row>",
        "<si><t>" + "s" * 2000 + "</t></si>")),
    "hostile_xlsx_sheet_listed_many_times": (".xlsx", xlsx(
        '<sheet name="S" r:id="rId1"/>' * 2000, '<row><c><v>1</v></c></row>', "")),
    "hostile_pptx_slide_listed_many_times": (".pptx", pptx(
        '<p:sldId r:id="rId1"/>' * 2000, '<p:sld xmlns:p="p" xmlns:a="a"><a:p><a:r><a:t>Hi</a:t></a:r></a:p></p:sld>')),
    "hostile_xlsx_unclosed_rows": (".xlsx", xlsx(
        '<sheet name="S" r:id="rId1"/>', '<row><c><v>1</v></c></row>' * 101 + "<row " * 2000, "")),
    "hostile_json_many_keys": (".json", "{" + ", ".join(f'"k{index}": {index}' for index in range(2000)) +
                               ', "k3": "last"}'),
    "hostile_yaml_many_keys": (".yaml", "".join(f"k{index}: {index}\n" for index in range(2000)) + "k3: last\n"),
    "hostile_xml_many_attributes": (".xml", "<root><e" + attributes(1100) + "/></root>"),
    "hostile_docx_paragraph_many_attributes": (".docx", docx("<w:p" + attributes(1100) + "/>")),
    "hostile_xml_deep_many_elements": (".xml", "<a>" * 250 + "<b/>" * 2000 + "</a>" * 250),
    "hostile_json_deep_many_values": (".json", "[" * 250 + "0," * 2000 + "0" + "]" * 250),
    "hostile_yaml_alias_tree": (".yaml", yaml_alias_tree()),
    "hostile_csv_commas": (".csv", "," * 2000),
    "hostile_csv_newlines": (".csv", "\n" * 500),
    "hostile_binary_short_runs": (".bin", b"abcde\0" * 5000),
    "hostile_docx_empty_paragraphs": (".docx", docx("<w:p/>" * 10000)),
    "hostile_pptx_empty_paragraphs": (".pptx", pptx('<p:sldId r:id="rId1"/>',
                                                    '<p:sld xmlns:p="p">' + "<p/>" * 10000 + "</p:sld>")),
    "hostile_xlsx_late_shared_string": (".xlsx", xlsx(
        '<sheet name="S" r:id="rId1"/>', '<row><c t="s"><v>4999</v></c></row>', "<si><t>s</t></si>" * 5000)),
    "hostile_docx_long_paragraph": (".docx", docx("<w:p><w:r><w:t>" + "a" * 50000 + "</w:t></w:r></w:p>")),
    "hostile_zip_control_characters_in_names": (".zip", zipped([("evil\x1b[2J\x07.txt", "ok")])),
    "hostile_zip_lying_checksum": (".zip", lying_zip()),
    "hostile_tgz": (".tgz", tarred([("src/", b""), ("src/main.py", b"print(1)\n")], mode="w:gz")),
    "hostile_random_bytes_as_text": (".txt", bytes((index * 1103515245 + 12345) >> 16 & 0xFF for index in range(4096))),
    "hostile_xml_long_comment": (".xml", "<r><!--" + "m" * 5000 + "--></r>"),
    "hostile_xml_long_cdata": (".xml", "<r><![CDATA[" + "m" * 5000 + "]]></r>"),
    "hostile_xml_long_instruction": (".xml", "<r><?pi " + "m" * 5000 + "?></r>"),
    "hostile_xml_attribute_of_entities": (".xml", '<r a="' + "&quot;&gt;" * 1000 + '"/>'),
    "hostile_docx_nested_namespaces": (".docx", docx('<w:p xmlns:p="p">' + "".join(
        "<w:e" + "".join(f' xmlns:n{level}_{prefix}="u"' for prefix in range(20)) + ">" for level in range(20)) +
        ("<w:f" + "".join(f' p:a{index}=""' for index in range(50)) + "/>") * 20 + "</w:e>" * 20 + "</w:p>")),
    "hostile_yaml_aliased_long_scalar": (".yaml", "a: &a " + "y" * 2000 + "\nb: [" + ", ".join(["*a"] * 2000) + "]\n"),
    "hostile_yaml_alias_keys": (".yaml", "k: &k name\nmaps: [" + ", ".join(["{*k : 1}"] * 200) + "]\n"),
    "hostile_tgz_zeros_before_text": (".tgz", tarred([("zeros.bin", bytes(200000)), ("notes.txt", b"after")],
                                                     mode="w:gz")),
    "hostile_zip_of_many_members": (".zip", zipped([(str(index), "") for index in range(2000)])),
    "hostile_pptx_distinct_slides": (".pptx", zipped(
        [("ppt/presentation.xml", f'<p:presentation xmlns:p="p" xmlns:r="{REL}"><p:sldIdLst>' +
          "".join(f'<p:sldId r:id="rId{index}"/>' for index in range(200)) + "</p:sldIdLst></p:presentation>"),
         ("ppt/_rels/presentation.xml.rels", f'<Relationships xmlns="{PKG}">' + "".join(
             f'<Relationship Id="rId{index}" Target="slides/slide{199 - index}.xml"/>' for index in range(200)) +
          "</Relationships>")] +
        [(f"ppt/slides/slide{index}.xml", f'<p:sld xmlns:p="p" xmlns:a="a"><a:p><a:r><a:t>S{index}</a:t></a:r>'
                                          "</a:p></p:sld>") for index in range(200)])),
    "hostile_json_long_string": (".json", '["' + "\\u00e9" * 3000 + "\\ud83d\\ude00" * 1000 + "j" * 5000 + '"]'),
    "hostile_json_malformed_string": (".json", b'"' + b"abcd\xff" * 2000 + b'"'),
    "hostile_yaml_brackets": (".yaml", "[" * 1000 + "]" * 1000),
    "hostile_docx_long_attribute_values": (".docx", docx("".join(
        f'<w:p w:rsidR="{value}"/>' for value in ("p" * 70000, "\u00e9" * 35000, "&amp;" * 14000))
        + "<w:p><w:r><w:t>end</w:t></w:r></w:p>")),
    "hostile_xml_utf32_cdata": (".xml", b"\xff\xfe\x00\x00" + "<r><![CDATA[".encode("utf-32-le")
                                + "\u3c3e".encode("utf-32-le") * 2000 + "]]></r>".encode("utf-32-le")),
}


def main():
    folder = pathlib.Path(__file__).parent / "corpus" / "file_parser"
    folder.mkdir(parents=True, exist_ok=True)
    for name, (extension, data) in {**SEEDS, **HOSTILE_SEEDS}.items():
        if isinstance(data, str):
            data = data.encode()
        (folder / name).write_bytes(bytes([EXTENSIONS.index(extension)]) + data)


if __name__ == "__main__":
    main()
