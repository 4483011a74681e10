// One JSON text per value, whatever order its keys were written in, so that records can be
// compared by their text (signatures, "did this change" checks).

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

/**
 * JSON text with every object's keys in sorted order. Otherwise as `JSON.stringify`: undefined
 * members drop out, non-finite numbers become null. Undefined itself gives "".
 */
export function canonicalJson(value: unknown): string {
  const text = JSON.stringify(value, (_key, member: unknown) => {
    if (!isPlainObject(member)) return member;
    const sorted: Record<string, unknown> = {};
    for (const key of Object.keys(member).sort()) sorted[key] = member[key];
    return sorted;
  });
  return text ?? "";
}

/** Whether two values have the same JSON, an absent value only matching another absent one. */
export function sameJson(a: unknown, b: unknown): boolean {
  if (a === undefined || b === undefined) return a === b;
  return canonicalJson(a) === canonicalJson(b);
}
