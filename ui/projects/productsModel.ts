// The product record (a finished layout kept under a name and an optional SKU or code) and
// the plain conversions between layouts and products. No persistence here.
import { deepClone, newId } from "../app/helpers";
import type { Template } from "../templates/template";
import { isRecord } from "../templates/normalise";
import type { ImageMeta } from "./imageMeta";
import { createProject, isPageEmpty, type BinEntry, type Page, type Project, type ProjectOutput } from "./project";
import { applyTemplateToProject } from "./reflow";

export const PRODUCT_SCHEMA = "varnel.product";
export const MAX_PRODUCT_NAME = 120;
export const MAX_PRODUCT_CODE = 120;
export const MAX_PRODUCT_ID = 64;
export const UNTITLED_PRODUCT = "Untitled product";

export interface Product {
  schema: typeof PRODUCT_SCHEMA;
  version: 1;
  id: string;
  name: string;
  /** SKU or code, trimmed; "" when none. */
  code: string;
  /** The layout's template as it was when saved. */
  template: Template;
  /** The layout's non-empty pages, in order; at least one. */
  pages: Page[];
  images: Record<string, ImageMeta>;
  output: ProjectOutput;
  createdAt: number;
  updatedAt: number;
}

/**
 * Reads a layout from outside and validates it; throws when it does not read. Stored products
 * are read with the layout reader of the package format, its template reader keeping ids.
 */
export type LayoutReader = (raw: unknown) => Project;

export interface ProductDetails {
  name: string;
  code?: string;
  existing?: Product | null;
}

/** Trimmed, cut to length, "Untitled product" when nothing is left. */
export function productName(name: string): string {
  return name.trim().slice(0, MAX_PRODUCT_NAME) || UNTITLED_PRODUCT;
}

export function productCode(code: string): string {
  return code.trim().slice(0, MAX_PRODUCT_CODE);
}

function imagesShownOn(pages: readonly Page[], images: Record<string, ImageMeta>): Record<string, ImageMeta> {
  const shown: Record<string, ImageMeta> = {};
  for (const page of pages) {
    for (const content of Object.values(page.contents)) {
      const id = content.imageId;
      if (id && Object.hasOwn(images, id) && !Object.hasOwn(shown, id)) shown[id] = deepClone(images[id]);
    }
  }
  return shown;
}

/** A product of the layout's filled pages; keeps the existing product's id and creation time. */
export function buildProduct(project: Project, { name, code, existing }: ProductDetails): Product {
  const now = Date.now();
  const pages = deepClone(project.pages.filter((page) => !isPageEmpty(page)));
  return {
    schema: PRODUCT_SCHEMA,
    version: 1,
    id: existing?.id ?? newId("prd"),
    name: productName(name),
    code: productCode(code ?? existing?.code ?? ""),
    template: deepClone(project.template),
    pages,
    images: imagesShownOn(pages, project.images),
    output: deepClone(project.output),
    createdAt: existing?.createdAt ?? now,
    updatedAt: now,
  };
}

function storedTime(value: unknown, now: number): number {
  return typeof value === "number" && Number.isFinite(value) && value !== 0 ? value : now;
}

/** A stored or imported product rebuilt through the layout reader; null when it does not read. */
export function normaliseProduct(raw: unknown, readLayout: LayoutReader): Product | null {
  if (!isRecord(raw) || raw.schema !== PRODUCT_SCHEMA) return null;
  if (typeof raw.id !== "string" || raw.id === "") return null;
  let layout: Project;
  try {
    layout = readLayout({ ...raw, schema: "varnel.project" });
  } catch {
    return null;
  }
  const pages = layout.pages.filter((page) => !isPageEmpty(page));
  if (pages.length === 0) return null;
  const now = Date.now();
  return {
    schema: PRODUCT_SCHEMA,
    version: 1,
    id: raw.id.slice(0, MAX_PRODUCT_ID),
    name: typeof raw.name === "string" && raw.name.trim() !== "" ? raw.name.slice(0, MAX_PRODUCT_NAME) : UNTITLED_PRODUCT,
    code: typeof raw.code === "string" ? productCode(raw.code) : "",
    template: layout.template,
    pages,
    images: layout.images,
    output: layout.output,
    createdAt: storedTime(raw.createdAt, now),
    updatedAt: storedTime(raw.updatedAt, now),
  };
}

/**
 * A new layout holding copies of the product's sheets. Given the current version of the
 * product's template (same id), the layout is brought to it, contents kept by slot.
 */
export function productToProject(product: Product, current?: Template): Project {
  const project = createProject(product.template, product.name);
  project.pages = deepClone(product.pages);
  project.images = deepClone(product.images);
  project.output = { ...product.output };
  project.productId = product.id;
  if (current && current.id === product.template.id) applyTemplateToProject(project, current);
  return project;
}

/** Each photo the pages show, with how many contents show it, in order of first appearance. */
export function binOfShownPhotos(project: Project): BinEntry[] {
  const counts = new Map<string, number>();
  for (const page of project.pages) {
    for (const content of Object.values(page.contents)) {
      const id = content.imageId;
      if (id && Object.hasOwn(project.images, id)) counts.set(id, (counts.get(id) ?? 0) + 1);
    }
  }
  return [...counts].map(([imageId, quantity]) => ({ imageId, quantity }));
}

/**
 * The product an order or a job names: by exact id first, then by code, then by name
 * (both ignoring case and surrounding blanks).
 */
export function findProduct(products: readonly Product[], text: string): Product | undefined {
  const wanted = text.trim().toLowerCase();
  if (wanted === "") return undefined;
  return (
    products.find((product) => product.id === text) ??
    products.find((product) => product.code !== "" && product.code.toLowerCase() === wanted) ??
    products.find((product) => product.name.toLowerCase() === wanted)
  );
}

/** Slot contents over all pages (entries, not slots). */
export function countPlacedItems(record: Pick<Product | Project, "pages">): number {
  return record.pages.reduce((sum, page) => sum + Object.keys(page.contents).length, 0);
}
