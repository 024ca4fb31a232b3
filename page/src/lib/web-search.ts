// The engine whose results page a web row opens.
export const webSearchHost = 'www.google.com';

/** The results-page address for a query, sent exactly as typed. */
export function webSearchUrl(query: string): string {
	return `https://${webSearchHost}/search?q=${encodeURIComponent(query)}`;
}
