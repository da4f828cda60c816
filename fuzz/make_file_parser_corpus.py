#!/usr/bin/env python3
"""Writes the file parser fuzzer's seed corpus: a small file of every kind, each behind the byte that
picks its extension in file_parser_fuzzer.cpp's list."""

import gzip
import io
import pathlib
import tarfile
import zipfile

EXTENSIONS = [".txt", ".csv", ".xml", ".json", ".yaml", ".py", ".sh", "", ".bin", ".jks", ".docx",
              ".xlsx", ".pptx", ".odt", ".ods", ".odp", ".doc", ".zip", ".tar", ".gz", ".rar"]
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


def tarred(members):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as archive:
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


def main():
    folder = pathlib.Path(__file__).parent / "corpus" / "file_parser"
    folder.mkdir(parents=True, exist_ok=True)
    for name, (extension, data) in SEEDS.items():
        if isinstance(data, str):
            data = data.encode()
        (folder / name).write_bytes(bytes([EXTENSIONS.index(extension)]) + data)


if __name__ == "__main__":
    main()
