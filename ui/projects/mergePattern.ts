// Merge patterns: label text with {{column}} tokens filled from one table row, and
// a first guess of an address label from the table's column names.

const MERGE_TOKEN = /\{\{([^}]*)\}\}/g;
const MERGE_FILLER = /^[\s,.-]*$/;

/** A kept line after filling: no blank before a comma, no commas or blanks at the ends, single spaces. */
export function tidyLine(line: string): string {
  return line
    .replace(/\s+,/g, ",")
    .replace(/^[\s,]+|[\s,]+$/g, "")
    .replace(/ {2,}/g, " ");
}

/**
 * Fills each line of a pattern. A line whose tokens all came out blank and whose
 * own text is only punctuation of an address (", . -") is dropped.
 */
export function renderMergePattern(pattern: string, row: Record<string, string>): string {
  const values = new Map<string, string>();
  for (const [key, value] of Object.entries(row)) values.set(key.trim().toLowerCase(), value);
  const kept: string[] = [];
  for (const line of pattern.split(/\r?\n/)) {
    let tokens = 0;
    let allBlank = true;
    const filled = line.replace(MERGE_TOKEN, (_token, name: string) => {
      const value = values.get(name.trim().toLowerCase()) ?? "";
      tokens++;
      if (value.trim() !== "") allBlank = false;
      return value;
    });
    if (tokens > 0 && allBlank && MERGE_FILLER.test(line.replace(MERGE_TOKEN, ""))) continue;
    kept.push(tidyLine(filled));
  }
  return kept.join("\n");
}

type AddressPart = "name" | "first" | "last" | "company" | "line1" | "line2" | "city" | "state" | "postal" | "country";

const PART_EXPRESSIONS: [AddressPart, RegExp[]][] = [
  ["name", [/^ship(ping)?\s*(full\s*)?name$/i, /recipient/i, /^(full\s*)?name$/i, /^ship.*name/i]],
  ["first", [/^first/i]],
  ["last", [/^last/i, /surname/i]],
  ["company", [/company|organi[sz]ation|business/i]],
  ["line1", [/address\s*(line\s*)?1\b/i, /street\s*1\b/i, /^(ship(ping)?\s*)?address$/i, /^street$/i, /^addr1?$/i]],
  ["line2", [/address\s*(line\s*)?2\b/i, /street\s*2\b/i, /^addr2$/i, /apt|suite/i]],
  ["city", [/city|town/i]],
  ["state", [/state|province|county|region/i]],
  ["postal", [/zip|postal|post\s*code|postcode/i]],
  ["country", [/country/i]],
];

const token = (column: string) => `{{${column}}}`;

/** A pattern with one address part per line, from the columns that look like them. */
export function guessAddressPattern(columns: string[]): string {
  // Shipping columns first, then anything that is not billing, then everything.
  const groups = [
    columns.filter((c) => /ship|deliver|recipient/i.test(c)),
    columns.filter((c) => !/bill/i.test(c)),
    columns,
  ];
  const found = new Map<AddressPart, string>();
  for (const [part, expressions] of PART_EXPRESSIONS) {
    search: for (const group of groups) {
      for (const expression of expressions) {
        const column = group.find((c) => expression.test(c));
        if (column !== undefined) {
          found.set(part, column);
          break search;
        }
      }
    }
  }
  const tokenOf = (part: AddressPart) => (found.has(part) ? token(found.get(part)!) : null);
  const joined = (parts: AddressPart[]) => parts.map(tokenOf).filter((t) => t !== null).join(" ");

  const lines: string[] = [];
  lines.push(tokenOf("name") ?? joined(["first", "last"]));
  lines.push(tokenOf("company") ?? "", tokenOf("line1") ?? "", tokenOf("line2") ?? "");
  if (found.has("city") && found.has("state") && found.has("postal")) {
    lines.push(`${tokenOf("city")}, ${tokenOf("state")} ${tokenOf("postal")}`);
  } else {
    lines.push(joined(["city", "state", "postal"]));
  }
  lines.push(tokenOf("country") ?? "");
  const present = lines.filter((line) => line !== "");
  return present.length >= 2 ? present.join("\n") : columns.slice(0, 4).map(token).join("\n");
}
