// The path language over JSON documents: "items[].name", "items[-1]",
// "items[sku='A-1'].name", "$.id" from the document's root and "^^id" from an
// enclosing object.

export type PathOp = { kind: "all" } | { kind: "index"; i: number } | { kind: "find"; field: string; value: string };

export interface PathSegment {
  key: string | null;
  op: PathOp | null;
}

/** A found value and the objects around it, nearest first. */
export interface PathMatch {
  value: unknown;
  parents: unknown[];
}

/** Where paths start: the item, the objects enclosing it (nearest first) and the whole document. */
export interface PathContext {
  item: unknown;
  parents: unknown[];
  root: unknown;
}

export function pathContext(value: unknown): PathContext {
  return { item: value, parents: [], root: value };
}

const SEGMENT = /([^.[\]]*)(\[[^\]]*\])?\.?/y;

function bracketOp(inner: string): PathOp | null {
  const text = inner.trim();
  if (text === "" || text === "*") return { kind: "all" };
  if (/^-?\d+$/.test(text)) return { kind: "index", i: Number.parseInt(text, 10) };
  const equals = text.indexOf("=");
  if (equals > 0) {
    const field = text.slice(0, equals).trim();
    const value = text
      .slice(equals + 1)
      .trim()
      .replace(/^["']/, "")
      .replace(/["']$/, "");
    return { kind: "find", field, value };
  }
  return null;
}

export function parseJsonPath(path: string): PathSegment[] {
  const text = path.trim();
  const segments: PathSegment[] = [];
  let at = 0;
  while (at < text.length) {
    SEGMENT.lastIndex = at;
    const match = SEGMENT.exec(text);
    if (!match || match[0] === "") {
      at++; // a stray "]" or an unclosed "[": skipped
      continue;
    }
    const [whole, key, bracket] = match;
    segments.push({ key: key === "" ? null : key, op: bracket === undefined ? null : bracketOp(bracket.slice(1, -1)) });
    at += whole.length;
  }
  return segments;
}

const isObject = (value: unknown): value is object => typeof value === "object" && value !== null;
const isPlainObject = (value: unknown): value is Record<string, unknown> => isObject(value) && !Array.isArray(value);

/** Own members only, so a path can never reach "constructor" or other inherited members. */
function member(value: object, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(value, key) ? (value as Record<string, unknown>)[key] : undefined;
}

/** A text as it is, a number or boolean written out; anything else has no text. */
export function valueText(value: unknown): string | undefined {
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return undefined;
}

function applyOp(list: unknown, op: PathOp, parents: unknown[]): PathMatch[] {
  if (!Array.isArray(list)) return [];
  switch (op.kind) {
    case "all":
      return list.map((value) => ({ value, parents }));
    case "index": {
      const index = op.i < 0 ? list.length + op.i : op.i;
      return index >= 0 && index < list.length ? [{ value: list[index], parents }] : [];
    }
    case "find": {
      const wanted = op.value.toLowerCase();
      const found = list.find(
        (element) => isPlainObject(element) && (valueText(member(element, op.field)) ?? "").toLowerCase() === wanted,
      );
      return found === undefined ? [] : [{ value: found, parents }];
    }
  }
}

export function queryJsonPath(value: unknown, path: string, parents: unknown[] = []): PathMatch[] {
  let text = path.trim();
  if (text === "" || text === "$") return [{ value, parents }];
  if (text.startsWith("$.")) text = text.slice(2);
  else if (text.startsWith("$")) text = text.slice(1);
  let matches: PathMatch[] = [{ value, parents }];
  for (const segment of parseJsonPath(text)) {
    const next: PathMatch[] = [];
    for (const match of matches) {
      let current = match.value;
      let around = match.parents;
      if (segment.key !== null) {
        if (!isObject(match.value)) continue;
        current = member(match.value, segment.key);
        if (isPlainObject(match.value)) around = [match.value, ...match.parents];
      }
      if (segment.op === null) {
        if (current !== undefined) next.push({ value: current, parents: around });
      } else {
        next.push(...applyOp(current, segment.op, around));
      }
    }
    matches = next;
  }
  return matches;
}

export function jsonPathValues(value: unknown, path: string): unknown[] {
  return queryJsonPath(value, path).map((match) => match.value);
}

/** Values of a path in a context: "$…" from the root, "^…" from an enclosing object, else from the item. */
export function resolvePath(context: PathContext, path: string): unknown[] {
  const text = path.trim();
  if (text === "") return [];
  if (text === "$" || text.startsWith("$.")) {
    const root = context.root !== undefined ? context.root : context.item;
    return jsonPathValues(root, text);
  }
  const carets = /^\^+/.exec(text)?.[0].length ?? 0;
  if (carets > 0) {
    if (carets > context.parents.length) return [];
    let rest = text.slice(carets);
    if (rest.startsWith(".")) rest = rest.slice(1);
    return queryJsonPath(context.parents[carets - 1], rest, context.parents.slice(carets)).map((m) => m.value);
  }
  return queryJsonPath(context.item, text, context.parents).map((m) => m.value);
}

/** The text of the path's first match, or undefined (always for an empty path). */
export function pathText(value: unknown, path: string): string | undefined {
  if (path.trim() === "") return undefined;
  const [first] = queryJsonPath(value, path);
  return first === undefined ? undefined : valueText(first.value);
}

const FALSY_WORDS = new Set(["", "0", "false", "no", "off", "null", "undefined"]);

export function isTruthy(value: unknown): boolean {
  if (Array.isArray(value)) return value.length > 0;
  if (isObject(value)) return true;
  const text = valueText(value);
  return text !== undefined && !FALSY_WORDS.has(text.trim().toLowerCase());
}
