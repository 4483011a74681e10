// Turns an order document (JSON from a web hook, a feed or a hot folder) into print
// items: a photo address, a quantity, a label text and a product per line item.
import { pathText, queryJsonPath, resolvePath, valueText, type PathContext } from "./jsonPath";
import { renderTemplate } from "./placeholders";

export interface OrderMapping {
  itemsPath: string;
  imagePath: string;
  quantityPath: string;
  /** May hold the two characters "\n" for a line break. */
  textTemplate: string;
  referencePath: string;
  templatePath: string;
  productPath?: string;
}

export const defaultOrderMapping: OrderMapping = {
  itemsPath: "items[]",
  imagePath: "image",
  quantityPath: "quantity",
  textTemplate: "",
  referencePath: "id",
  templatePath: "template",
};

export interface MappedOrderItem {
  /** An http, https or data URL. */
  image?: string;
  /** Whole number from 1 to 5000. */
  quantity: number;
  text?: string;
  /** A product's id, code or name as the order gives it. */
  product?: string;
}

export interface MappedOrder {
  reference?: string;
  templateId?: string;
  items: MappedOrderItem[];
}

const MAX_QUANTITY = 5000;

/** One context per line item: the matches of the items path, lists opened one level. */
export function orderItemContexts(order: unknown, itemsPath: string): PathContext[] {
  if (itemsPath.trim() === "") return [{ item: order, parents: [], root: order }];
  const contexts: PathContext[] = [];
  for (const match of queryJsonPath(order, itemsPath)) {
    const items = Array.isArray(match.value) ? match.value : [match.value];
    for (const item of items) contexts.push({ item, parents: match.parents, root: order });
  }
  return contexts;
}

function firstValue(context: PathContext, path: string | undefined): unknown {
  return path === undefined || path.trim() === "" ? undefined : resolvePath(context, path)[0];
}

/** http(s) and data URLs as they are, "//host/…" as https; anything else is no photo. */
function photoAddress(raw: string | undefined): string | undefined {
  const text = raw?.trim();
  if (!text) return undefined;
  if (/^https?:\/\/\S/i.test(text) || /^data:/i.test(text)) return text;
  if (/^\/\/[^/\s]/.test(text)) return `https:${text}`;
  return undefined;
}

function quantityOf(raw: unknown): number {
  const number = typeof raw === "number" ? raw : typeof raw === "string" ? Number(raw.trim()) : Number.NaN;
  const rounded = Math.round(number);
  if (!Number.isFinite(rounded) || rounded <= 0) return 1;
  return Math.min(rounded, MAX_QUANTITY);
}

export function mapOrder(order: unknown, mapping: OrderMapping, options: { locale?: string } = {}): MappedOrder {
  const items: MappedOrderItem[] = [];
  const textTemplate = mapping.textTemplate.replace(/\\n/g, "\n");
  for (const context of orderItemContexts(order, mapping.itemsPath)) {
    const image = photoAddress(valueText(firstValue(context, mapping.imagePath)));
    const quantity = mapping.quantityPath.trim() === "" ? 1 : quantityOf(firstValue(context, mapping.quantityPath));
    const text = textTemplate
      ? renderTemplate(textTemplate, context, { dropEmptyLines: true, locale: options.locale }).trim()
      : "";
    const product = valueText(firstValue(context, mapping.productPath))?.trim() ?? "";
    if (!image && !text && !product) continue;
    const entry: MappedOrderItem = { quantity };
    if (image) entry.image = image;
    if (text) entry.text = text;
    if (product) entry.product = product;
    items.push(entry);
  }
  const result: MappedOrder = { items };
  const reference = pathText(order, mapping.referencePath);
  const templateId = pathText(order, mapping.templatePath);
  if (reference !== undefined) result.reference = reference;
  if (templateId !== undefined) result.templateId = templateId;
  return result;
}
