// The template language for texts filled from order documents and automation:
// {path}, {path|upper|country}, {paid ? PAID : DUE}, {$variable}, with optional URL or
// JSON encoding of what is inserted.
import { isTruthy, resolvePath, valueText, type PathContext } from "./jsonPath";
import { tidyLine } from "./mergePattern";

export type TextEncoding = "url" | "json";

export interface RenderOptions {
  vars?: Record<string, unknown>;
  /** An unknown {$name} stays as it is instead of becoming empty. */
  keepUnknownVars?: boolean;
  /** Paths that find nothing show as ‹path›, conditions without a value take their then-text. */
  preview?: boolean;
  dropEmptyLines?: boolean;
  locale?: string;
  encode?: TextEncoding;
}

// "{", then characters other than { } " [ ] and line feeds, or whole bracket parts
// (which may hold quotes and braces), then "}".
const TOKEN = /\{((?:[^{}"\n[\]]|\[[^\]\n]*\])+)\}/g;
const VARIABLE = /^\$([A-Za-z_][A-Za-z0-9_]*)$/;
const VARIABLE_TOKEN = /\{\$([A-Za-z_][A-Za-z0-9_]*)\}/g;
const TEMPLATE_FILLER = /^[\s,.\-#:]*$/;

let regionNames: { locale: string; names: Intl.DisplayNames } | null = null;

/** The region's name for a two-letter code ("de" → "Germany"); any other text as it is. */
export function countryName(text: string, locale?: string): string {
  const code = text.trim();
  if (!/^[A-Za-z]{2}$/.test(code)) return text;
  try {
    const wanted = locale || (typeof navigator !== "undefined" ? navigator.language : "") || "en";
    if (regionNames?.locale !== wanted) {
      regionNames = { locale: wanted, names: new Intl.DisplayNames([wanted, "en"], { type: "region", fallback: "none" }) };
    }
    return regionNames.names.of(code.toUpperCase()) ?? text;
  } catch {
    return text;
  }
}

export function encodeText(text: string, encode?: TextEncoding): string {
  if (encode === "url") return encodeURIComponent(text);
  // Inside a JSON string; "{" escaped so that inserted text can never form a token.
  if (encode === "json") return JSON.stringify(text).slice(1, -1).replace(/\{/g, "\\u007b");
  return text;
}

function lookupVariable(vars: Record<string, unknown> | undefined, name: string): { found: boolean; value?: unknown } {
  if (!vars) return { found: false };
  const wanted = name.toLowerCase();
  for (const [key, value] of Object.entries(vars)) {
    if (key.toLowerCase() === wanted) return { found: true, value };
  }
  return { found: false };
}

const UNRESOLVED = Symbol("unresolved");

/** An operand's value: a variable or the first value of a path; UNRESOLVED keeps the token. */
function operandValue(operand: string, context: PathContext, options: RenderOptions): unknown {
  const variable = VARIABLE.exec(operand);
  if (variable) {
    const { found, value } = lookupVariable(options.vars, variable[1]);
    if (!found) return options.keepUnknownVars ? UNRESOLVED : "";
    if (options.preview && value === "") return undefined;
    return value;
  }
  return resolvePath(context, operand)[0];
}

function applyFilter(text: string, filter: string, options: RenderOptions): string {
  switch (filter.trim().toLowerCase()) {
    case "upper":
      return text.toUpperCase();
    case "lower":
      return text.toLowerCase();
    case "trim":
      return text.trim();
    case "country":
      return countryName(text, options.locale);
    default:
      return text;
  }
}

/** The text a token stands for, or null when the token stays as it is. */
function evaluateToken(inner: string, context: PathContext, options: RenderOptions): string | null {
  const question = inner.indexOf("?");
  if (question >= 0) {
    const condition = inner.slice(0, question).trim();
    const branches = inner.slice(question + 1);
    const colon = branches.indexOf(":");
    const thenText = (colon >= 0 ? branches.slice(0, colon) : branches).trim();
    const elseText = colon >= 0 ? branches.slice(colon + 1).trim() : "";
    const value = operandValue(condition, context, options);
    if (value === UNRESOLVED) return null;
    return isTruthy(value) || (value === undefined && options.preview) ? thenText : elseText;
  }
  const [first, ...filters] = inner.split("|");
  const operand = first.trim();
  const value = operandValue(operand, context, options);
  if (value === UNRESOLVED) return null;
  if (value === undefined && options.preview) return `‹${operand}›`;
  return filters.reduce((text, filter) => applyFilter(text, filter, options), valueText(value) ?? "");
}

interface FilledText {
  text: string;
  replaced: number;
  allBlank: boolean;
  /** The text with the replaced tokens taken out (kept tokens stay). */
  literal: string;
}

function fillTokens(text: string, context: PathContext, options: RenderOptions): FilledText {
  let replaced = 0;
  let allBlank = true;
  let literal = "";
  let filled = "";
  let last = 0;
  for (const match of text.matchAll(TOKEN)) {
    const before = text.slice(last, match.index);
    literal += before;
    filled += before;
    last = match.index + match[0].length;
    const inner = match[1].trim();
    const result = inner === "" ? null : evaluateToken(inner, context, options);
    if (result === null) {
      literal += match[0];
      filled += match[0];
      continue;
    }
    replaced++;
    if (result.trim() !== "") allBlank = false;
    filled += encodeText(result, options.encode);
  }
  const rest = text.slice(last);
  return { text: filled + rest, replaced, allBlank, literal: literal + rest };
}

export function renderTemplate(template: string, context: PathContext, options: RenderOptions = {}): string {
  if (!options.dropEmptyLines) return fillTokens(template, context, options).text;
  const kept: string[] = [];
  for (const line of template.split(/\r?\n/)) {
    const filled = fillTokens(line, context, options);
    if (filled.replaced > 0 && filled.allBlank && TEMPLATE_FILLER.test(filled.literal)) continue;
    kept.push(tidyLine(filled.text));
  }
  return kept.join("\n");
}

/** Fills {$name} tokens only; an unknown variable gives the empty text. */
export function renderVars(template: string, vars: Record<string, unknown>, encode?: TextEncoding): string {
  return template.replace(VARIABLE_TOKEN, (_token, name: string) =>
    encodeText(valueText(lookupVariable(vars, name).value) ?? "", encode),
  );
}

/** The inner texts of a template's tokens, trimmed; empty ones left out. */
export function listPlaceholders(template: string): string[] {
  return Array.from(template.matchAll(TOKEN), (match) => match[1].trim()).filter((inner) => inner !== "");
}
