// The table reader for merge data: comma, semicolon, tab or bar separated text with
// double-quoted cells, as spreadsheets and shops export it.

export interface CsvTable {
  columns: string[];
  /** One map per data row: column name → cell text, trimmed. */
  rows: Record<string, string>[];
}

const DELIMITERS = [",", ";", "\t", "|"] as const;
const BYTE_ORDER_MARK = "\uFEFF";

/** The separator of the first non-blank line: the most frequent one outside quotes, "," when none. */
export function sniffDelimiter(text: string): string {
  const line = text.split(/\r?\n/).find((candidate) => candidate.trim() !== "") ?? "";
  const counts = new Map<string, number>(DELIMITERS.map((d) => [d, 0]));
  let inside = false;
  for (const ch of line) {
    if (ch === '"') inside = !inside;
    else if (!inside && counts.has(ch)) counts.set(ch, counts.get(ch)! + 1);
  }
  let best: string = ",";
  let bestCount = 0;
  for (const delimiter of DELIMITERS) {
    const count = counts.get(delimiter)!;
    if (count > bestCount) {
      best = delimiter;
      bestCount = count;
    }
  }
  return best;
}

/** The rows of the text as lists of raw cells; rows whose every cell is blank are left out. */
export function parseCsvRows(text: string, delimiter?: string): string[][] {
  if (text.startsWith(BYTE_ORDER_MARK)) text = text.slice(1);
  const separator = delimiter || sniffDelimiter(text);
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = "";
  let quoted = false;
  const endRow = () => {
    row.push(cell);
    rows.push(row);
    row = [];
    cell = "";
  };
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch !== '"') cell += ch;
      else if (text[i + 1] === '"') {
        cell += '"';
        i++;
      } else quoted = false;
    } else if (ch === '"' && cell === "") {
      quoted = true;
    } else if (ch === separator) {
      row.push(cell);
      cell = "";
    } else if (ch === "\r" || ch === "\n") {
      if (ch === "\r" && text[i + 1] === "\n") i++;
      endRow();
    } else {
      cell += ch;
    }
  }
  if (cell !== "" || row.length > 0) endRow();
  return rows.filter((cells) => cells.some((c) => c.trim() !== ""));
}

/**
 * Column names from a header row: trimmed, blanks named "Column <n>", and repeats
 * numbered so that no two names are equal ignoring case (merge patterns look names
 * up case-insensitively, so "Name" and "name" would otherwise share one value).
 */
function uniqueColumnNames(header: string[]): string[] {
  const taken = new Set<string>();
  const seen = new Map<string, number>();
  return header.map((raw, index) => {
    const name = raw.trim() || `Column ${index + 1}`;
    const key = name.toLowerCase();
    const occurrence = (seen.get(key) ?? 0) + 1;
    seen.set(key, occurrence);
    let unique = name;
    for (let n = Math.max(occurrence, 2); taken.has(unique.toLowerCase()); n++) unique = `${name} ${n}`;
    taken.add(unique.toLowerCase());
    return unique;
  });
}

/** The first row names the columns; every further row becomes a map of them. */
export function parseCsv(text: string): CsvTable {
  const [header, ...data] = parseCsvRows(text);
  if (!header) return { columns: [], rows: [] };
  const columns = uniqueColumnNames(header);
  // fromEntries defines own keys, so a column called "__proto__" stays a column.
  const rows = data.map((cells) => Object.fromEntries(columns.map((column, i) => [column, (cells[i] ?? "").trim()])));
  return { columns, rows };
}
