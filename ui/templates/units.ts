// Lengths are stored in millimetres everywhere; this module converts them to and from
// the units users see, formats them for display and parses what users type.

export type UnitCode = "mm" | "cm" | "in" | "pt";

const INCH_MARK = '"';

/** Millimetres per unit. */
export const unitFactors: Readonly<Record<UnitCode, number>> = {
  mm: 1,
  cm: 10,
  in: 25.4,
  pt: 25.4 / 72,
};

export const unitSuffixes: Readonly<Record<UnitCode, string>> = {
  mm: "mm",
  cm: "cm",
  in: INCH_MARK,
  pt: "pt",
};

/** Decimals shown for each unit. */
export const unitDecimals: Readonly<Record<UnitCode, number>> = {
  mm: 2,
  cm: 3,
  in: 4,
  pt: 2,
};

/** The text shown for a reduced fraction of an inch, keyed "n/d". */
export const fractionGlyphs: Readonly<Record<string, string>> = {
  "1/8": "\u215B",
  "1/4": "\u00BC",
  "3/8": "\u215C",
  "1/2": "\u00BD",
  "5/8": "\u215D",
  "3/4": "\u00BE",
  "7/8": "\u215E",
  "1/16": "\u00B9\u2044\u2081\u2086",
  "3/16": "\u00B3\u2044\u2081\u2086",
  "5/16": "\u2075\u2044\u2081\u2086",
  "7/16": "\u2077\u2044\u2081\u2086",
  "9/16": "\u2079\u2044\u2081\u2086",
  "11/16": "\u00B9\u00B9\u2044\u2081\u2086",
  "13/16": "\u00B9\u00B3\u2044\u2081\u2086",
  "15/16": "\u00B9\u2075\u2044\u2081\u2086",
  "1/32": "\u00B9\u2044\u2083\u2082",
};

/** Whole words naming a unit, in the order they are tried; matched without regard to case. */
export const unitWords: ReadonlyArray<{ readonly pattern: RegExp; readonly unit: UnitCode }> = [
  { pattern: /^(?:mm|millimeter|millimetre)s?$/i, unit: "mm" },
  { pattern: /^(?:cm|centimeter|centimetre)s?$/i, unit: "cm" },
  { pattern: /^(?:in|inch|inches|"|\u201D|''|\u2033)$/i, unit: "in" },
  { pattern: /^(?:pt|pts|point|points)$/i, unit: "pt" },
];

export function mmToUnit(mm: number, unit: UnitCode): number {
  return mm / unitFactors[unit];
}

export function mmToPt(mm: number): number {
  return (mm * 72) / 25.4;
}

export function mmToIn(mm: number): number {
  return mm / 25.4;
}

export function inToMm(inches: number): number {
  return inches * 25.4;
}

/** Fixed-point text without trailing zeros; "—" for a value that is not finite. */
export function formatNumber(value: number, decimals: number): string {
  if (!Number.isFinite(value)) return "\u2014";
  const places = Number.isFinite(decimals) ? Math.min(100, Math.max(0, Math.round(decimals))) : 0;
  // toFixed rounds the exact binary value to nearest and takes the larger magnitude at a tie.
  let text = value.toFixed(places);
  if (text.includes(".")) text = text.replace(/0+$/, "").replace(/\.$/, "");
  // A value that rounds to zero is shown without a sign, whatever the number of decimals.
  return text === "-0" ? "0" : text;
}

export interface FormatLengthOptions {
  decimals?: number;
  /** false: the number alone. */
  suffix?: boolean;
}

export function formatLength(mm: number, unit: UnitCode, options: FormatLengthOptions = {}): string {
  const text = formatNumber(mmToUnit(mm, unit), options.decimals ?? unitDecimals[unit]);
  if (options.suffix === false) return text;
  return unit === "in" ? text + INCH_MARK : `${text} ${unitSuffixes[unit]}`;
}

/** Inches as a whole number and a fraction to 1/32; null when more than 1/1000 inch from one. */
export function formatInchFraction(inches: number): string | null {
  if (!Number.isFinite(inches)) return null;
  const magnitude = Math.abs(inches);
  let whole = Math.floor(magnitude + 1e-9);
  const rest = magnitude - whole;
  let n = Math.round(rest * 32);
  if (Math.abs(rest * 32 - n) > 0.032) return null;
  if (n === 32) {
    whole += 1;
    n = 0;
  }
  // A length that shows as zero carries no sign.
  const sign = inches < 0 && (whole > 0 || n > 0) ? "-" : "";
  if (n === 0) return sign + whole;
  let d = 32;
  while (n % 2 === 0) {
    n /= 2;
    d /= 2;
  }
  const glyph = fractionGlyphs[`${n}/${d}`];
  const wholeText = whole > 0 ? String(whole) : "";
  if (glyph) return sign + wholeText + glyph;
  return sign + (wholeText ? `${wholeText} ` : "") + `${n}/${d}`;
}

/** Inches as a fraction where the length is one, otherwise as `formatLength` writes it. */
export function formatLengthPretty(mm: number, unit: UnitCode): string {
  if (unit === "in") {
    const fraction = formatInchFraction(mmToIn(mm));
    if (fraction !== null) return fraction + INCH_MARK;
  }
  return formatLength(mm, unit);
}

export function unitFromWord(text: string): UnitCode | null {
  const word = text.trim();
  if (!word) return null;
  return unitWords.find((entry) => entry.pattern.test(word))?.unit ?? null;
}

const MIXED_NUMBER = /^(\d+(?:\.\d+)?)\s*[ -]\s*(\d+)\s*\/\s*(\d+)$/;
const FRACTION = /^(\d+(?:\.\d+)?)\s*\/\s*(\d+(?:\.\d+)?)$/;
const DECIMAL = /^(?:\d+|\d*\.\d+)(?:[eE][+-]?\d+)?$/;

/** An unsigned decimal, fraction ("1/4") or mixed number ("1 1/2", "1-1/2"); null otherwise. */
export function parseNumberTerm(text: string): number | null {
  const term = text.trim();
  if (!term) return null;
  const mixed = MIXED_NUMBER.exec(term);
  if (mixed) {
    const denominator = Number(mixed[3]);
    return denominator === 0 ? null : Number(mixed[1]) + Number(mixed[2]) / denominator;
  }
  const fraction = FRACTION.exec(term);
  if (fraction) {
    const denominator = Number(fraction[2]);
    return denominator === 0 ? null : Number(fraction[1]) / denominator;
  }
  return DECIMAL.test(term) ? Number(term) : null;
}

// A unit written at the end of a term; the earliest start is the longest match.
const TRAILING_UNIT =
  /\s*((?:millimeter|millimetre|centimeter|centimetre|inches|inch|points|point|pts|pt|mm|cm|in)s?|"|\u201D|\u2033|'')$/i;

interface SignedTerm {
  sign: 1 | -1;
  text: string;
}

// Splits at "+" and at "-" not written right after a digit, except after an exponent's "e".
function splitTerms(text: string): SignedTerm[] {
  const terms: SignedTerm[] = [];
  let current = "";
  let sign: 1 | -1 = 1;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    const trimmed = current.trim();
    const canSplit = trimmed !== "" && !/[eE]$/.test(trimmed);
    const isOperator = ch === "+" || (ch === "-" && !/[0-9]/.test(text[i - 1] ?? ""));
    if (canSplit && isOperator) {
      terms.push({ sign, text: current });
      sign = ch === "-" ? -1 : 1;
      current = "";
    } else {
      current += ch;
    }
  }
  terms.push({ sign, text: current });
  return terms;
}

/** Millimetres from a typed length such as "1 1/2", "10mm + 1/4 in" or "1,5 cm"; null when it does not parse. */
export function parseLength(text: string, defaultUnit?: UnitCode | null): number | null {
  const source = text.replace(/,/g, ".").trim();
  if (!source) return null;
  let total = 0;
  for (const term of splitTerms(source)) {
    let body = term.text.trim();
    let sign = term.sign;
    if (body.startsWith("-")) {
      sign = sign === 1 ? -1 : 1;
      body = body.slice(1).trimStart();
    } else if (body.startsWith("+")) {
      body = body.slice(1).trimStart();
    }
    let unit: UnitCode | null | undefined = defaultUnit;
    const unitMatch = TRAILING_UNIT.exec(body);
    if (unitMatch) {
      unit = unitFromWord(unitMatch[1]);
      body = body.slice(0, unitMatch.index);
    }
    const value = parseNumberTerm(body);
    if (value === null || !unit) return null;
    total += sign * value * unitFactors[unit];
  }
  return Number.isFinite(total) ? total : null;
}
