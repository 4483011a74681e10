// Small helpers every module imports: ids, copies, file-name parts and error texts.

const ID_ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";

/** 9 characters of a-z0-9 from the cryptographic random source; "prefix_" before them when given. */
export function newId(prefix?: string): string {
  const bytes = new Uint8Array(9);
  if (globalThis.crypto?.getRandomValues) {
    globalThis.crypto.getRandomValues(bytes);
  } else {
    for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(Math.random() * 256);
  }
  let id = "";
  for (const byte of bytes) id += ID_ALPHABET[byte % ID_ALPHABET.length];
  return prefix ? `${prefix}_${id}` : id;
}

/** A copy through JSON text: functions and undefined members drop out, dates become texts. */
export function deepClone<T>(value: T): T {
  if (value === undefined) return value;
  return JSON.parse(JSON.stringify(value)) as T;
}

/** A file-name part: lower case, inch marks as "in", other runs as "-", at most 60 characters. */
export function slugify(text: string): string {
  return text
    .toLowerCase()
    .replace(/["\u2033\u201d]/g, "in")
    .replace(/[^a-z0-9.]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 60);
}

/** The text to show for a thrown value. */
export function errorText(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === "string") return value;
  try {
    // JSON.stringify(undefined) gives undefined: such a value has no text.
    return JSON.stringify(value) ?? "";
  } catch {
    return String(value);
  }
}
