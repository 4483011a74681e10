import { describe, expect, it } from "vitest";
import { parseCsv, parseCsvRows, sniffDelimiter } from "./csv";

describe("sniffDelimiter", () => {
  it.each([
    ["a,b,c\n1,2,3", ","],
    ['"Smith, John";"Main St, 4";City\n', ";"],
    ["\n  \na\tb\tc", "\t"],
    ["a|b|c;d", "|"],
    ["a;b,c", ","], // a tie goes to the earlier candidate
    ["single", ","],
  ])("%j → %j", (text, expected) => {
    expect(sniffDelimiter(text)).toBe(expected);
  });
});

describe("parseCsvRows", () => {
  it.each<[string, string, string[][]]>([
    ["quoted cells span lines and double their quotes", 'a,"line 1\nline ""2""",c', [["a", 'line 1\nline "2"', "c"]]],
    ["a quote inside an unquoted cell is literal", 'say 5" tall,b', [['say 5" tall', "b"]]],
    ["text after a closing quote joins the cell", '"ab"cd,e', [["abcd", "e"]]],
    ["CR, LF and CRLF end rows", "a\rb\nc\r\nd", [["a"], ["b"], ["c"], ["d"]]],
    ["blank rows are dropped, short rows kept", "a,b\n , \n\nc\n", [["a", "b"], ["c"]]],
    ["a leading byte-order mark is removed", "\uFEFFName,City\nAnn,Oslo", [["Name", "City"], ["Ann", "Oslo"]]],
    ["a trailing empty cell is kept", "a,\n", [["a", ""]]],
    ["an unclosed quote keeps what it read", 'a,"open\nend', [["a", "open\nend"]]],
  ])("%s", (_name, text, expected) => {
    expect(parseCsvRows(text)).toEqual(expected);
  });

  it("uses a given delimiter over the sniffed one", () => {
    expect(parseCsvRows("a,b;c", ";")).toEqual([["a,b", "c"]]);
  });
});

describe("parseCsv", () => {
  it.each<[string, string, string[]]>([
    ["repeats are numbered, blanks named by position", "Name,Name,\n", ["Name", "Name 2", "Column 3"]],
    ["a numbered repeat never takes a name that is already there", "Name,Name 2,Name\n", ["Name", "Name 2", "Name 3"]],
    ["names differing only in case are distinct", "Name,name,NAME\n", ["Name", "name 2", "NAME 3"]],
    ["header names are trimmed", " City , Zip \n", ["City", "Zip"]],
  ])("%s", (_name, text, columns) => {
    expect(parseCsv(text).columns).toEqual(columns);
  });

  it("keeps every column's cell, trimmed, padding short rows and dropping extra cells", () => {
    const table = parseCsv("Name;Name 2;Name\n Ann ;B;C;extra\nBo\n");
    expect(table.rows).toEqual([
      { Name: "Ann", "Name 2": "B", "Name 3": "C" },
      { Name: "Bo", "Name 2": "", "Name 3": "" },
    ]);
  });

  it("keeps a column named like an object member", () => {
    const [row] = parseCsv("__proto__,constructor\nx,y").rows;
    expect(Object.keys(row)).toEqual(["__proto__", "constructor"]);
    expect(row["__proto__"]).toBe("x");
  });

  it("reads an empty text as an empty table", () => {
    expect(parseCsv(" \n")).toEqual({ columns: [], rows: [] });
  });
});
